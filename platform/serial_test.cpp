// The real serial port on a pseudo-terminal: bytes both ways, the line
// setting, and a device that goes away and comes back under the same name.
#include "platform/serial.h"

#include "platform/clock.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct pty_pair {
    int master = -1, slave = -1;
    std::string name;
    pty_pair() {
        char buf[128];
        if (::openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
        // The port opens the slave itself; keep ours so the master side
        // does not see a hang-up before the port has opened it.
    }
    ~pty_pair() { close_all(); }
    void close_all() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
        master = slave = -1;
    }
    std::string read_master(size_t want) {
        std::string got;
        for (int i = 0; i < 100 && got.size() < want; ++i) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) {
                char b[64];
                ssize_t n = ::read(master, b, sizeof b);
                if (n > 0) got.append(b, static_cast<size_t>(n));
            }
        }
        return got;
    }
};

// Polls the port until `pred` holds or about a second has passed.
template <class F> bool eventually(F pred) {
    for (int i = 0; i < 100; ++i) {
        if (pred()) return true;
        ::usleep(10'000);
    }
    return false;
}

} // namespace

TEST(SerialPort, DeviceNameAndLineSetting) {
    EXPECT_EQ(serial_device_name("", 0), "/dev/ttyS0");
    EXPECT_EQ(serial_device_name("", 1), "/dev/ttyS1");
    EXPECT_EQ(serial_device_name("/dev/ttyUSB0", 1), "/dev/ttyUSB0");
    EXPECT_EQ(serial_line_setting(1200), 0x83);
    EXPECT_EQ(serial_line_setting(2400), 0xA3);
    EXPECT_EQ(serial_line_setting(4800), 0xC3);
    EXPECT_EQ(serial_line_setting(9600), 0xE3);
    EXPECT_EQ(serial_line_setting(300), 0xA3);
}

TEST(SerialPort, MissingDeviceNamesTheReason) {
    auto port = serial_make_real();
    EXPECT_FALSE(port->open("/nonexistent/ttyX"));
    EXPECT_NE(port->why().find("No such file"), std::string::npos) << port->why();
    EXPECT_FALSE(port->open("tcp:nohostport"));
}

// AMTDEV naming a file of the station (or a folder) is no controller: the
// set-up would be written into it. It is refused with the reason.
TEST(SerialPort, AFileOrAFolderIsNoDevice) {
    scratch_dir d;
    d.write("ORBE.CNF", "MYCALL=W1AW\r\n");
    auto port = serial_make_real();
    EXPECT_FALSE(port->open("ORBE.CNF"));
    EXPECT_EQ(port->why(), "a regular file, not a serial device");
    port->write('X');
    EXPECT_EQ(d.read("ORBE.CNF"), "MYCALL=W1AW\r\n");
    EXPECT_FALSE(port->open(d.path()));
    EXPECT_NE(port->why().find("irectory"), std::string::npos) << port->why();
}

TEST(SerialPort, BytesBothWaysOnAPseudoTerminal) {
    pty_pair pty;
    ASSERT_FALSE(pty.name.empty());
    auto port = serial_make_real();
    ASSERT_TRUE(port->open(pty.name)) << port->why();
    port->set_line(SIO_9600);
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);

    uint16_t st = port->status();
    EXPECT_TRUE(st & SIO_TX_READY);
    EXPECT_TRUE(st & SIO_CTS) << "a pseudo-terminal has no modem lines: CTS counts as present";
    EXPECT_FALSE(st & SIO_RX_READY);
    EXPECT_EQ(port->read(), 0);

    ASSERT_EQ(::write(pty.master, "\x01O\x00\x17", 4), 4);
    std::string got;
    ASSERT_TRUE(eventually([&] {
        while (port->status() & SIO_RX_READY) got += static_cast<char>(port->read());
        return got.size() == 4;
    }));
    EXPECT_EQ(got, std::string("\x01O\x00\x17", 4));

    for (char c : std::string("\x01\x01OAM\x17")) port->write(static_cast<uint8_t>(c));
    EXPECT_EQ(pty.read_master(6), "\x01\x01OAM\x17");
}

TEST(SerialPort, LostDeviceIsReportedOnceAndReopenedThroughALink) {
    auto dir =
        std::filesystem::temp_directory_path() / ("hfmbx-serial-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto link = (dir / "ttyPK").string();

    auto first = std::make_unique<pty_pair>();
    std::filesystem::create_symlink(first->name, link);
    auto port = serial_make_real();
    ASSERT_TRUE(port->open(link)) << port->why();
    int fd = port->wait_fd();
    ::close(first->slave);
    first->slave = -1;
    EXPECT_EQ(port->take_event(), "");

    first.reset(); // the controller goes away
    ASSERT_TRUE(eventually([&] {
        port->status();
        return port->take_event().find("lost") != std::string::npos;
    }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(port->status(), 0);
    EXPECT_EQ(port->take_event(), "") << "the loss is reported once";
    EXPECT_EQ(port->wait_fd(), fd);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the idle wait must not spin while the device is away";

    pty_pair second; // and comes back under the same name
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.name, link);
    std::string event;
    for (int i = 0; i < 40 && event.empty(); ++i) {
        ::usleep(50'000);
        port->status();
        event = port->take_event();
    }
    EXPECT_NE(event.find("back"), std::string::npos) << event;
    EXPECT_EQ(port->wait_fd(), fd);
    port->write('*');
    EXPECT_EQ(second.read_master(1), "*");
    std::filesystem::remove_all(dir);
}

// The number of a pseudo-terminal that went away goes to the next program
// that asks for one. The port must not open that program's terminal: not
// under the old name, nor through a link still pointing there, nor when
// the driver opens the port again (Channel Reset).
TEST(SerialPort, AGonePseudoTerminalIsNotOpenedAgainUnderItsOldNumber) {
    struct row {
        bool through_link, reset;
        const char* what;
    };
    for (row r :
         {row{false, false, "the device's own name"}, row{true, false, "a link left as it was"},
          row{false, true, "Channel Reset, the device's own name"},
          row{true, true, "Channel Reset, a link left as it was"}}) {
        SCOPED_TRACE(r.what);
        const bool through_link = r.through_link;
        auto dir = std::filesystem::temp_directory_path() /
                   ("hfmbx-serial-old-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        auto link = (dir / "ttyPK").string();

        auto first = std::make_unique<pty_pair>();
        const std::string name = first->name;
        if (through_link) std::filesystem::create_symlink(name, link);
        auto port = serial_make_real();
        ASSERT_TRUE(port->open(through_link ? link : name)) << port->why();
        ::close(first->slave);
        first->slave = -1;
        first.reset();
        ASSERT_TRUE(eventually([&] {
            port->status();
            return port->take_event().find("lost") != std::string::npos;
        }));

        pty_pair other; // another program's terminal
        if (other.name != name) {
            std::filesystem::remove_all(dir);
            GTEST_SKIP() << "another program took " << name << " first";
        }
        termios raw{};
        ::tcgetattr(other.slave, &raw);
        ::cfmakeraw(&raw); // no echo of what its own program reads
        ::tcsetattr(other.slave, TCSANOW, &raw);
        ASSERT_EQ(::write(other.master, "x", 1), 1);
        if (r.reset) {
            EXPECT_FALSE(port->open(through_link ? link : name));
        }
        std::string events;
        uint16_t st = 0;
        for (int i = 0; i < 30; ++i) { // 1.5 s: past the once-a-second retry
            ::usleep(50'000);
            st |= port->status();
            events += port->take_event();
        }
        EXPECT_EQ(events, "");
        EXPECT_FALSE(st & SIO_RX_READY) << "the port read another program's terminal";
        port->write('*');
        EXPECT_EQ(other.read_master(1), "") << "the port wrote into another program's terminal";
        std::filesystem::remove_all(dir);
    }
}
