// The console tone through KIOCSOUND on the controlling virtual console.
#include "platform/speaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
int tone_fd() {
    static int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd;
}
} // namespace

bool speaker_on(uint32_t divisor) {
    int fd = tone_fd();
    return fd >= 0 && ::ioctl(fd, KIOCSOUND, static_cast<unsigned long>(divisor)) == 0;
}

void speaker_off() {
    int fd = tone_fd();
    if (fd >= 0) ::ioctl(fd, KIOCSOUND, 0UL);
}
