// The network program's sockets: one listening socket and the connections it
// accepts, each known by a handle. Nothing waits: accept, read and write
// return at once. One descriptor (wait_fd) becomes readable when a
// connection waits or a connected peer sent something, so the main loop's
// idle wait wakes for the network as for a serial port. Tests use fake_net.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>

class net_host {
  public:
    virtual ~net_host() = default;
    // Listens on `addr` (an IPv4 or IPv6 address, or a host name) and `port`.
    // False, with the reason in `why`, when the address cannot be bound.
    virtual bool listen(const std::string& addr, int port, std::string& why) = 0;
    // The next waiting connection: its handle (0 or more), its peer address in
    // `peer`; -1 when none waits.
    virtual int accept(std::string& peer) = 0;
    // Bytes received on `h` into buf (at most n): the count, 0 when nothing
    // waits, -1 when the connection ended.
    virtual int read(int h, uint8_t* buf, int n) = 0;
    // Bytes of buf the connection took (0 when its buffer is full), -1 when
    // the connection ended.
    virtual int write(int h, const uint8_t* buf, int n) = 0;
    virtual void close(int h) = 0;
    // Opens a connection to host:port, without waiting for it to complete:
    // a handle, or -1 with the reason in `why`.
    virtual int connect(const std::string& host, int port, std::string& why) = 0;
    virtual int wait_fd() const { return -1; }
};

// The sockets the network driver uses: the real ones unless a test installed others.
net_host& net_get();
void net_install(net_host* n); // null restores the real sockets

// A scriptable network for tests: test_connect() makes a waiting
// connection; bytes fed to it are "received"; what the program writes
// collects in its `out`.
class fake_net : public net_host {
  public:
    struct conn {
        std::string peer;
        std::deque<uint8_t> in;
        std::string out;
        bool peer_closed = false; // the caller hung up
        bool closed = false;      // the program closed it
        int room = 1 << 20;       // bytes it takes before it is full
    };
    bool listening = false;
    bool listen_fails = false;
    std::string addr;
    int port = 0;
    std::deque<int> waiting;
    std::map<int, conn> conns;
    int next = 3;
    int connects = 0;

    bool listen(const std::string& a, int p, std::string& why) override {
        if (listen_fails) {
            why = "Address already in use";
            return false;
        }
        addr = a;
        port = p;
        listening = true;
        return true;
    }
    int accept(std::string& peer) override {
        if (waiting.empty()) return -1;
        int h = waiting.front();
        waiting.pop_front();
        peer = conns[h].peer;
        return h;
    }
    int read(int h, uint8_t* buf, int n) override {
        conn& c = conns[h];
        int k = 0;
        while (k < n && !c.in.empty()) {
            buf[k++] = c.in.front();
            c.in.pop_front();
        }
        if (k == 0 && c.peer_closed) return -1;
        return k;
    }
    int write(int h, const uint8_t* buf, int n) override {
        conn& c = conns[h];
        if (c.peer_closed) return -1;
        int k = n < c.room ? n : c.room;
        c.out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(k));
        c.room -= k;
        return k;
    }
    void close(int h) override { conns[h].closed = true; }
    int connect(const std::string& host, int p, std::string& why) override {
        ++connects;
        int h = next++;
        conns[h].peer = host + ":" + std::to_string(p);
        return h;
    }
    // A caller from `peer` connects; its handle.
    int test_connect(const std::string& peer = "192.0.2.1") {
        int h = next++;
        conns[h].peer = peer;
        waiting.push_back(h);
        return h;
    }
    void feed(int h, const std::string& s) {
        conns[h].in.insert(conns[h].in.end(), s.begin(), s.end());
    }
    // What the program wrote to h since the last take.
    std::string take(int h) {
        std::string s;
        s.swap(conns[h].out);
        conns[h].room = 1 << 20;
        return s;
    }
};
