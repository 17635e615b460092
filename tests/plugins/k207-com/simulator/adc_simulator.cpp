/*
 * Plays a serial ADC on a pseudo-terminal. A thread polls the master side for command bytes and,
 * while streaming, writes packets mixed with random garbage in random-sized chunks, paced to a
 * byte rate. Packets are built into _pending as units that record their byte span and counter. A
 * packet is counted as sent once its last byte is written, and a stop trims what is queued behind
 * the packet under way. Settings the test reads or changes are guarded by _mutex.
 */
#include "adc_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace varn::test {

namespace {

constexpr std::size_t packet_size = 2888;

// Writes the low three bytes of word, least significant first. For example, -1 gives FF FF FF.
void put_word(std::string& out, std::size_t at, std::int32_t word)
{
    const auto w = std::uint32_t(word);
    out[at] = char(w & 0xFF);
    out[at + 1] = char((w >> 8) & 0xFF);
    out[at + 2] = char((w >> 16) & 0xFF);
}

} // namespace

adc_simulator::adc_simulator(unsigned seed)
    : _random(seed)
{
    // Raw mode, so bytes pass through without line-discipline changes.
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&_master, &_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // The test keeps the slave side open too, so the master never sees a
    // hang-up while the device closes and reopens the port between runs.
    ::fcntl(_master, F_SETFL, ::fcntl(_master, F_GETFL) | O_NONBLOCK);
    _port = QString::fromLocal8Bit(name);
    _thread = std::thread([this] { run(); });
}

adc_simulator::~adc_simulator()
{
    // The thread checks _quit on each pass, after a poll of at most 1 ms.
    _quit = true;
    _thread.join();
    if (_master >= 0)
        ::close(_master);
    if (_slave >= 0)
        ::close(_slave);
}

void adc_simulator::unplug()
{
    // The thread closes both ends itself, so no file number is reused while
    // it still polls it.
    _unplug = true;
    while (!_unplugged)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::int32_t adc_simulator::channel_0_word(std::uint64_t frame)
{
    return channel_0_words[frame % 4];
}

std::string adc_simulator::packet(std::uint32_t counter)
{
    std::string out(packet_size, '\0');
    // The magic comes first, then the counter in four little-endian bytes. Each frame then takes
    // two 3-byte words at 8 + 6i: channel 0's cycle and a ramp. Frame numbers continue across
    // packets as counter × frames_per_packet + i, so a skipped counter leaves a gap.
    out.replace(0, 4, "ADC1");
    for (int i = 0; i < 4; ++i)
        out[4 + std::size_t(i)] = char((counter >> (8 * i)) & 0xFF);
    for (std::uint64_t i = 0; i < frames_per_packet; ++i) {
        const std::uint64_t frame = std::uint64_t(counter) * frames_per_packet + i;
        put_word(out, 8 + 6 * i, channel_0_word(frame));
        put_word(out, 8 + 6 * i + 3, std::int32_t(frame % ramp_modulus));
    }
    return out;
}

void adc_simulator::run()
{
    while (!_quit) {
        if (_unplug) {
            ::close(_master);
            ::close(_slave);
            _master = _slave = -1;
            _unplugged = true;
            return;
        }
        pollfd p{_master, POLLIN, 0};
        ::poll(&p, 1, 1);
        if (p.revents & POLLIN)
            take_commands();
        if (_streaming)
            write_some();
    }
}

void adc_simulator::take_commands()
{
    char bytes[256];
    const ssize_t n = ::read(_master, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
        {
            std::lock_guard lock(_mutex);
            _commands.append(bytes[i]);
        }
        // A repeated '3' while streaming keeps the clock but cancels a pending stop.
        if (bytes[i] == '3') {
            if (!_streaming) {
                _streaming = true;
                _stream_start = std::chrono::steady_clock::now();
                _stream_bytes = 0;
            }
            _finishing = false;
        } else if (bytes[i] == '4' && _streaming) {
            stop_after_current_packet();
        }
    }
}

void adc_simulator::stop_after_current_packet()
{
    // The packet under way goes out whole; those queued behind it are not
    // sent, and their counters come next time.
    const bool under_way = !_units.empty() && _units.front().start < std::int64_t(_written);
    // Example: unit A spans 0–2888 and unit B spans 2888–5776 with counter 7, and 1000 bytes are
    // written. A is kept, the next packet made takes counter 7, and _pending is cut to 2888.
    const std::size_t kept = under_way ? 1 : 0;
    {
        std::lock_guard lock(_mutex);
        bool first = true;
        for (auto u = _units.begin() + std::ptrdiff_t(kept); u != _units.end(); ++u)
            if (u->is_packet) {
                if (first)
                    _next_counter = u->counter;
                first = false;
                --_packets_made;
            }
    }
    _units.resize(kept);
    _pending.resize(under_way ? std::size_t(_units.front().end) : _written);
    _finishing = true;
}

bool adc_simulator::append_unit()
{
    std::lock_guard lock(_mutex);
    const std::size_t start = _pending.size();
    // Garbage-only units take a packet's worth of bytes and ignore the packet limit.
    if (_garbage_only) {
        append_garbage(packet_size);
        _units.push_back({std::int64_t(start), std::int64_t(_pending.size()), 0, false});
        return true;
    }
    if (_packet_limit > 0 && _packets_made >= _packet_limit)
        return false;
    ++_packets_made;
    // Each skipped counter is passed over once. With 5 skipped, 4 is followed by 6.
    while (_skipped.erase(_next_counter) > 0)
        ++_next_counter;
    const std::uint32_t counter = _next_counter++;
    _pending += packet(counter);
    append_garbage(std::size_t(_garbage));
    _units.push_back({std::int64_t(start), std::int64_t(_pending.size()), counter, true});
    return true;
}

void adc_simulator::append_garbage(std::size_t bytes)
{
    // Without an 'A' no magic can form.
    for (std::size_t i = 0; i < bytes; ++i) {
        const char c = char(_random() & 0xFF);
        _pending += c == 'A' ? 'B' : c;
    }
}

void adc_simulator::write_some()
{
    int chunk_min, chunk_max, garbage;
    double pace;
    bool silent;
    {
        std::lock_guard lock(_mutex);
        chunk_min = _chunk_min;
        chunk_max = _chunk_max;
        garbage = _garbage;
        pace = _pace;
        silent = _silent;
    }
    const auto now = std::chrono::steady_clock::now();
    // While silent the clock restarts, so no backlog bursts out afterwards.
    if (silent) {
        _stream_start = now;
        _stream_bytes = 0;
        return;
    }
    // Bytes allowed since the stream started are seconds × pace × one packet with its garbage, and
    // a pace of 0 or less lifts the limit. For example, pace 10 with 112 garbage bytes allows
    // 30000 bytes per second.
    const double allowed = pace > 0.0 ? std::chrono::duration<double>(now - _stream_start).count() * pace *
                                            double(packet_size + std::size_t(garbage))
                                      : 1e300;
    for (;;) {
        if (_finishing && _written == _pending.size()) {
            _streaming = _finishing = false;
            break;
        }
        // A chunk size is drawn once and used up over as many writes as it takes.
        if (_next_chunk == 0)
            _next_chunk = std::uniform_int_distribution<std::size_t>(std::size_t(chunk_min),
                                                                     std::size_t(chunk_max))(_random);
        // Queues units until a whole chunk is pending, unless the packet limit stops it. In that
        // case a smaller remainder is sent.
        while (!_finishing && _pending.size() - _written < _next_chunk)
            if (!append_unit())
                break;
        const std::size_t size = std::min(_next_chunk, _pending.size() - _written);
        if (size == 0)
            break;
        // During a stop the pace is ignored, so the packet under way goes out without waiting.
        if (!_finishing && double(_stream_bytes + size) > allowed)
            break;
        {
            std::lock_guard lock(_mutex);
            if (!_any_packet) {
                _any_packet = true;
                // Keeps the commands received before the first byte of output.
                _before_first_packet = _commands;
            }
        }
        const ssize_t n = ::write(_master, _pending.data() + _written, size);
        // The master is non-blocking, so a failed or empty write ends this pass and is retried on
        // the next loop.
        if (n <= 0)
            break;
        _written += std::size_t(n);
        _stream_bytes += std::size_t(n);
        _next_chunk -= std::size_t(n);
        while (!_units.empty() && _units.front().end <= std::int64_t(_written)) {
            if (_units.front().is_packet)
                _packets_sent.fetch_add(1);
            _units.pop_front();
        }
        // Written bytes are dropped once all are sent or past 64 KiB. Unit offsets shift by the
        // same amount, so they stay relative to _pending.
        if (_written == _pending.size() || _written > (1u << 16)) {
            _pending.erase(0, _written);
            for (auto& u : _units) {
                u.start -= std::int64_t(_written);
                u.end -= std::int64_t(_written);
            }
            _written = 0;
        }
    }
}

} // namespace varn::test
