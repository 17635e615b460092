#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QThread>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class QObject;

namespace varn::test {

// A 7K302 Wi-Fi sensor on 127.0.0.1, run by a thread of its own. In the
// sensor's "Server" mode it listens and the device connects to it; in its
// "Client" mode it connects to the device's listener.
//
// It reads commands (a name up to a zero byte, then the payload the name
// calls for; stray zero bytes between commands are skipped), records each
// with the time it came, answers it with as many bytes as the sensor does,
// and after START streams 10,768-byte frames, batch numbers from 0, until
// STOP. Sample n of the simulator's life carries x = n, y = −n, z = n / 2,
// so a receiver sees every sample that is missing, repeated or torn.
class sensor_simulator
{
public:
    static constexpr int frame_size = 10768;
    static constexpr int samples_per_frame = 896;
    static constexpr int block_size = 292;
    static constexpr std::uint32_t serial = 22001;
    static constexpr float battery_voltage = 3.7f;
    static constexpr std::uint32_t charge_state = 1;

    struct command
    {
        QByteArray name;
        QByteArray payload;
        // Milliseconds since the simulator was made.
        qint64 ms = 0;
        // Which connection it came on, counted from 1.
        int connection = 0;
    };

    // A frame as sent: its first sample and whether it went out whole and
    // unchanged.
    struct sent_frame
    {
        std::int64_t first_sample = 0;
        bool intact = true;
    };

    sensor_simulator();
    ~sensor_simulator();
    sensor_simulator(const sensor_simulator&) = delete;
    sensor_simulator& operator=(const sensor_simulator&) = delete;

    // The sensor as server: listens on 127.0.0.1 (a free port for 0) and
    // returns the port, 0 when it cannot. `stop_listening` refuses new
    // connections until the next `listen`.
    quint16 listen(quint16 port = 0);
    void stop_listening();
    // The sensor as client: connects to 127.0.0.1:port, trying again every
    // 20 ms for at most `ms`; true when connected.
    bool connect_to(quint16 port, int ms = 10000);
    // The sensor goes away: every connection closes.
    void close_connections();

    // Knobs; any of them may change at any time.
    // Answers nothing and streams nothing.
    void set_silent(bool on);
    // The next `count` commands of that name get no answer.
    void ignore(const QByteArray& name, int count);
    // The next `count` commands of that name are answered "ER".
    void answer_er(const QByteArray& name, int count);
    // The next `count` GET_PAR answers carry a "Mask" that is no address
    // and other numbers ("Range" 1).
    void bad_get_par(int count);
    // At the next command of that name the sensor closes the connection
    // without answering.
    void close_on(const QByteArray& name);
    // Answers go out this long after their command.
    void set_answer_delay(int ms);
    // Frames per second (0: as fast as the link takes them) and frames per
    // write.
    void set_pace(double frames_per_second, int frames_per_write = 1);
    // No more than this many frames in all (negative: no limit).
    void set_frame_limit(std::int64_t frames);
    // Batch numbers: the frame of this index (counted over the simulator's
    // life) and those after it are numbered from `batch` on.
    void jump_batch(std::int64_t frame_index, std::uint32_t batch);
    // Frames [from, from + count) go out with a head other than "FRAME\r".
    void bad_heads(std::int64_t from, int count);
    // Replaces the bytes of every frame about to go out; a frame whose bytes
    // come back unchanged counts as intact.
    void set_frame_hook(std::function<QByteArray(std::int64_t index, QByteArray frame)> hook);
    // Replaces the answer to every command (empty: no answer).
    void set_answer_hook(std::function<QByteArray(const QByteArray& name, QByteArray answer)> hook);

    // What it saw and did.
    std::vector<command> commands() const;
    QStringList command_names() const;
    // Every byte that came on a connection (counted from 1).
    QByteArray received(int connection) const;
    int connections() const;
    int open_connections() const;
    std::int64_t frames_sent() const;
    std::vector<sent_frame> sent_frames() const;
    // False once a command came while the answer to the one before was
    // still owed.
    bool one_command_at_a_time() const;

    // The GET_PAR answer: the serial number, then the sensor's block.
    static QByteArray get_par_answer(bool good);
    // Frame `index` of a stream: batch number and first sample.
    static QByteArray frame(std::uint32_t batch, std::int64_t first_sample);

private:
    class worker;
    template <class F>
    auto locked(F&& f) const -> decltype(f())
    {
        std::lock_guard lock(_mutex);
        return f();
    }
    void run_in_thread(const std::function<void()>& f);

    friend class worker;
    QThread _thread;
    worker* _worker = nullptr;
    QElapsedTimer _clock;

    mutable std::mutex _mutex;
    // Knobs
    bool _silent = false;
    std::map<QByteArray, int> _ignore;
    std::map<QByteArray, int> _er;
    std::map<QByteArray, int> _close_on;
    int _bad_get_par = 0;
    int _answer_delay = 0;
    double _pace = 40.0;
    int _frames_per_write = 1;
    std::int64_t _frame_limit = -1;
    std::int64_t _jump_at = -1;
    std::uint32_t _jump_to = 0;
    std::int64_t _bad_from = -1;
    int _bad_count = 0;
    std::function<QByteArray(std::int64_t, QByteArray)> _frame_hook;
    std::function<QByteArray(const QByteArray&, QByteArray)> _answer_hook;
    // Record
    std::vector<command> _commands;
    std::map<int, QByteArray> _received;
    int _connections = 0;
    int _open = 0;
    std::vector<sent_frame> _sent;
    bool _in_order = true;
};

} // namespace varn::test
