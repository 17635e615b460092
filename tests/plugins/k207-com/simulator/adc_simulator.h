#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace varn::test {

// The serial-port ADC at the far end of a pseudo-terminal pair: the device
// under test opens `port()` like any serial port. The simulator's thread
// waits for the start command, then writes packets back to back; on the stop
// command it finishes the packet under way and falls silent until the next
// start command.
//
// Channel 1 carries the frame index (modulo 2^23), so a receiver sees every
// missing or repeated frame; channel 0 cycles through `channel_0_words`.
class adc_simulator
{
public:
    // `seed` drives the chunk sizes and the garbage bytes.
    explicit adc_simulator(unsigned seed = 29);
    ~adc_simulator();
    adc_simulator(const adc_simulator&) = delete;
    adc_simulator& operator=(const adc_simulator&) = delete;

    // The slave side, e.g. "/dev/pts/4".
    QString port() const { return _port; }

    // Knobs; any of them may change while the simulator streams.
    // Writes of random sizes between the two limits (bytes).
    void set_chunks(int smallest, int largest)
    {
        locked([&] {
            _chunk_min = smallest;
            _chunk_max = largest;
        });
    }
    // Bytes without a magic after every packet.
    void set_garbage(int bytes) { locked([&] { _garbage = bytes; }); }
    // Packets per second (400 at first, twice the real ADC); 0: as fast as
    // the reader takes them.
    void set_pace(double packets_per_second) { locked([&] { _pace = packets_per_second; }); }
    // The counter of the next packet.
    void set_next_counter(std::uint32_t counter) { locked([&] { _next_counter = counter; }); }
    // This counter is never sent: its packet is lost on the way.
    void skip_counter(std::uint32_t counter) { locked([&] { _skipped.insert(counter); }); }
    // Silent: writes nothing, still takes commands.
    void set_silent(bool silent) { locked([&] { _silent = silent; }); }
    // Writes bytes that never hold a magic in place of packets.
    void set_garbage_only(bool on) { locked([&] { _garbage_only = on; }); }
    // Sends no more than this many packets in all (0: no limit).
    void set_packet_limit(std::uint64_t packets) { locked([&] { _packet_limit = packets; }); }
    // The adapter is pulled: both ends of the pair close.
    void unplug();

    // Every byte the host wrote, in order.
    QByteArray commands() const
    {
        return locked([&] { return _commands; });
    }
    // What the host had written when the first packet byte went out.
    QByteArray commands_before_first_packet() const
    {
        return locked([&] { return _before_first_packet; });
    }
    std::uint64_t packets_sent() const { return _packets_sent.load(); }

    // Word of channel 0 for a frame; channel 1 is the frame index.
    static std::int32_t channel_0_word(std::uint64_t frame);
    static constexpr std::int32_t channel_0_words[4] = {0x7FFFFF, -0x800000, 1, 0};
    static constexpr std::uint64_t frames_per_packet = 480;
    static constexpr std::uint32_t ramp_modulus = 1u << 23;
    // A whole packet as the ADC sends it.
    static std::string packet(std::uint32_t counter);

private:
    template <class F>
    auto locked(F&& f) const -> decltype(f())
    {
        std::lock_guard lock(_mutex);
        return f();
    }
    void run();
    void take_commands();
    void stop_after_current_packet();
    void write_some();
    // False when nothing more may be sent.
    bool append_unit();
    void append_garbage(std::size_t bytes);

    int _master = -1;
    int _slave = -1;
    QString _port;
    std::atomic<bool> _quit{false};
    std::atomic<bool> _unplug{false};

    mutable std::mutex _mutex;
    // Under the mutex.
    int _chunk_min = 2888;
    int _chunk_max = 2888;
    int _garbage = 0;
    double _pace = 400.0;
    std::uint32_t _next_counter = 0;
    std::set<std::uint32_t> _skipped;
    bool _silent = false;
    bool _garbage_only = false;
    std::uint64_t _packet_limit = 0;
    std::uint64_t _packets_made = 0;
    QByteArray _commands;
    QByteArray _before_first_packet;
    bool _any_packet = false;

    // The writer's own state (simulator thread only).
    std::mt19937 _random;
    struct unit
    {
        // May fall below 0 once written bytes are dropped from `_pending`.
        std::int64_t start;
        std::int64_t end;
        std::uint32_t counter;
        bool is_packet;
    };
    bool _streaming = false;
    bool _finishing = false;
    std::string _pending;
    std::size_t _written = 0;
    // Every packet (with the garbage behind it) queued and not yet written
    // whole; offsets into `_pending`.
    std::deque<unit> _units;
    std::size_t _next_chunk = 0;
    std::uint64_t _stream_bytes = 0;
    std::chrono::steady_clock::time_point _stream_start;
    std::atomic<std::uint64_t> _packets_sent{0};
    std::atomic<bool> _unplugged{false};

    std::thread _thread;
};

} // namespace varn::test
