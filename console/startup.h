// The console at start-up: the terminal taken, the screen laid out, the
// banner shown.
#pragma once

// After the configuration: terminal, layout, "Initializing..." in the
// channel window.
void console_start();
// After the controller is up: the banner in the channel window; the
// keyboard window is current afterwards.
void console_banner();
