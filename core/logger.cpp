/*
 * Process-wide logger that does all its work on one dedicated thread. Static entry points emit
 * signals on the singleton, and Qt queues them to that thread. Each entry becomes one escaped line
 * in a pending queue. The queue is written to numbered files log_NNNN in the configured directory,
 * and a new file starts once the size limit is reached. Lines that cannot be written stay queued,
 * up to 100000, oldest dropped first. On set-up the newest lines are read back from the files and
 * replayed to the viewer. init must run before lines are accepted; shutdown stops the thread for
 * good.
 */
#include "core/logger.h"

#include "core/queued_call.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QtDebug>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace varn {

QString logger::_path;
QString logger::_file_name;
QFile* logger::_log_file = nullptr;
QThread* logger::_thread = nullptr;
quint64 logger::_max_file_size = 0;
quint64 logger::_max_index = 0;
quint32 logger::_max_last_string = 0;
QList<QFileInfo> logger::log_files_list;

namespace {

// running is set once the thread starts and cleared by shutdown; the static entry points drop
// lines while it is false. shut_down makes any later init fail.
std::atomic<bool> running{false};
std::atomic<bool> shut_down{false};
std::once_flag thread_started;

// Lines that could not be written yet; kept (up to this many) for the next
// attempt. Only the log thread touches them.
constexpr qsizetype max_pending_lines = 100000;
QList<QByteArray> pending;
qint64 dropped_lines = 0;
bool failure_reported = false;

// Matches "log_" followed by only digits, at least four: log_0007 and log_12345 match, log_7 and
// log_0007.txt do not.
const QRegularExpression& log_file_pattern()
{
    static const QRegularExpression re(QStringLiteral("^log_(\\d{4,})$"));
    return re;
}

const QRegularExpression& line_pattern()
{
    // Four bracketed fields joined by "::", then the text: level, date, time and tag as log()
    // writes them. The fourth field is lazy, so the first "]::" after the tag's opening bracket
    // ends it.
    static const QRegularExpression re(
        QStringLiteral("^\\[([^\\]]*)\\]::\\[([^\\]]*)\\]::\\[([^\\]]*)\\]::\\[(.*?)\\]::(.*)$"));
    return re;
}

bool is_line_breaking(char16_t c)
{
    // C0 controls, which include tab, LF and CR, plus DEL, NEL and the Unicode line and paragraph
    // separators.
    return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// One entry stays one line: control characters are written escaped.
QString escaped(const QString& s)
{
    // Fast path: a string with no such character is returned unchanged.
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return is_line_breaking(c.unicode()); }))
        return s;
    QString r;
    r.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'\n': r += QLatin1String("\\n"); break;
        case u'\r': r += QLatin1String("\\r"); break;
        case u'\t': r += QLatin1String("\\t"); break;
        default:
            // Other breaking characters become lowercase hex with at least two digits: U+0001
            // gives "\x01", U+2028 gives "\x2028".
            if (is_line_breaking(c.unicode()))
                r += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    return r;
}

// Log files of a directory that really belong to the log, by index.
QList<std::pair<quint64, QFileInfo>> indexed_log_files(const QList<QFileInfo>& files)
{
    QList<std::pair<quint64, QFileInfo>> result;
    for (const auto& info : files) {
        const auto m = log_file_pattern().match(info.fileName());
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const quint64 index = m.captured(1).toULongLong(&ok);
        // Digit runs too long for quint64 fail to convert and are skipped.
        if (ok)
            result.append({index, info});
    }
    return result;
}

QList<QFileInfo> list_log_files(const QString& path)
{
    // The directory order is unspecified, so callers either sort the result or take the highest
    // index.
    return QDir(path).entryInfoList({QStringLiteral("log_*")}, QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
}

} // namespace

logger::logger(QObject* parent)
    : QObject(parent)
{
    // Qt resolves these default connections at each emit: once the object lives on the log thread,
    // emits from other threads are queued. The constructor relies on getInstance having created
    // _log_file and _thread first.
    connect(this, &logger::sgn_info, this, &logger::slt_info);
    connect(this, &logger::sgn_warning, this, &logger::slt_warning);
    connect(this, &logger::sgn_error, this, &logger::slt_error);
    connect(this, &logger::sgn_debug, this, &logger::slt_debug);
    if (_log_file->thread() == QThread::currentThread())
        _log_file->moveToThread(_thread);
    moveToThread(_thread);
}

logger::~logger() = default;

logger* logger::getInstance()
{
    // Kept for the life of the process: the log may be used from static
    // destructors of other libraries.
    static logger* instance = [] {
        _log_file = new QFile;
        _thread = new QThread;
        _thread->setObjectName(QStringLiteral("varn log"));
        return new logger;
    }();
    return instance;
}

void logger::init(const QString& directory, unsigned size, file_size_unit unit, unsigned last_lines)
{
    initChecked(directory, size, unit, last_lines, nullptr);
}

bool logger::initChecked(const QString& directory, unsigned size, file_size_unit unit, unsigned last_lines,
                         QString* error)
{
    // After shutdown the logger cannot be started again.
    if (shut_down.load()) {
        if (error)
            *error = QStringLiteral("[LOGGER] ") + tr("Logger has already been shut down.");
        return false;
    }
    auto instance = getInstance();
    // The first successful call registers shutdown as a post routine and starts the thread; later
    // calls only reconfigure.
    std::call_once(thread_started, [] {
        qAddPostRoutine(&logger::shutdown);
        _thread->start();
        running.store(true);
    });
    bool result = false;
    QString text;
    // set_up is handed to the log thread; result and text are read once run_queued_and_wait
    // returns.
    run_queued_and_wait(instance, [&] { result = instance->set_up(directory, size, unit, last_lines, &text); });
    if (error)
        *error = text;
    return result;
}

void logger::info(const QString& tag, const QString& text)
{
    // Lines sent before the first init or after shutdown are dropped without notice.
    if (running.load())
        Q_EMIT getInstance()->sgn_info(tag, text);
}

void logger::warning(const QString& tag, const QString& text)
{
    if (running.load())
        Q_EMIT getInstance()->sgn_warning(tag, text);
}

void logger::error(const QString& tag, const QString& text)
{
    if (running.load())
        Q_EMIT getInstance()->sgn_error(tag, text);
}

void logger::debug(const QString& tag, const QString& text)
{
    if (running.load())
        Q_EMIT getInstance()->sgn_debug(tag, text);
}

void logger::close()
{
    if (!running.load())
        return;
    auto instance = getInstance();
    run_queued_and_wait(instance, [instance] { instance->close_here(); });
}

void logger::shutdown()
{
    if (!running.load())
        return;
    auto app = QCoreApplication::instance();
    // shutdown must run on the application thread while the application exists; otherwise it only
    // warns. It is also registered as a post routine, so it runs at application teardown if not
    // called earlier.
    if (!app || QThread::currentThread() != app->thread()) {
        qWarning("[LOGGER] %s",
                 qPrintable(tr("Logger must be shut down from the application thread before the application is "
                               "destroyed.")));
        return;
    }
    // A second call returns here. running is cleared next, so no new lines are emitted while the
    // thread winds down.
    if (shut_down.exchange(true))
        return;
    running.store(false);
    qRemovePostRoutine(&logger::shutdown);
    auto instance = getInstance();
    QThread* app_thread = app->thread();
    // The file and the logger move back to the application thread before quit, so the stopped
    // thread owns no objects.
    run_queued_and_wait(instance, [instance, app_thread] {
        instance->_ready = false;
        _log_file->close();
        _path.clear();
        _file_name.clear();
        log_files_list.clear();
        if (_log_file->thread() == QThread::currentThread())
            _log_file->moveToThread(app_thread);
        instance->moveToThread(app_thread);
    });
    _thread->quit();
    _thread->wait();
}

void logger::slt_get_last_string()
{
    // Calls from other threads are reposted to the log thread.
    if (QThread::currentThread() != thread()) {
        post_queued(this, [this] { slt_get_last_string(); });
        return;
    }
    output_last_strings();
}

void logger::slt_info(QString tag, QString text)
{
    log(log_info, tag, text);
}

void logger::slt_warning(QString tag, QString text)
{
    log(log_warning, tag, text);
}

void logger::slt_error(QString tag, QString text)
{
    log(log_error, tag, text);
}

void logger::slt_debug(QString tag, QString text)
{
    log(log_debug, tag, text);
}

void logger::log(varn::log_level level, const QString& tag, const QString& text)
{
    if (QThread::currentThread() != thread()) {
        post_queued(this, [this, level, tag, text] { log(level, tag, text); });
        return;
    }
    // Before set_up and after close_here, lines are dropped rather than queued.
    if (!_ready)
        return;
    const QString level_text = get_level_string(level);
    const QString date = get_date_string();
    const QString time = get_time_string();
    const QString safe_tag = escaped(tag);
    const QString safe_text = escaped(text);
    // For example, "[WARNING]::[<date>]::[<time>]::[device]::rate ..." on one line.
    const QString line = QLatin1Char('[') + level_text + QLatin1String("]::[") + date + QLatin1String("]::[") + time +
                         QLatin1String("]::[") + safe_tag + QLatin1String("]::") + safe_text + QLatin1Char('\n');
    // At the cap the oldest line is dropped and counted, for the recovery notice.
    if (pending.size() >= max_pending_lines) {
        pending.removeFirst();
        ++dropped_lines;
    }
    pending.append(line.toUtf8());
    write_pending();
    Q_EMIT sgn_send_to_viewer(level_text, date, time, safe_tag, safe_text);
}

void logger::write_pending()
{
    // Writes oldest first and flushes each line. On an open failure or a short write the line
    // stays at the front, and the next log call retries.
    while (!pending.isEmpty()) {
        if (!_log_file->isOpen() && !open_file()) {
            report_failure(tr("Cannot open log file %1: %2").arg(_file_name, _log_file->errorString()));
            return;
        }
        const QByteArray& line = pending.first();
        if (_log_file->write(line) != line.size() || !_log_file->flush()) {
            report_failure(tr("Cannot write log file %1: %2").arg(_file_name, _log_file->errorString()));
            _log_file->close();
            return;
        }
        pending.removeFirst();
        // The first success after a failure reports how many lines were dropped during the outage.
        if (failure_reported) {
            failure_reported = false;
            qWarning("[LOGGER] writing the log again (%lld lines dropped meanwhile)", dropped_lines);
            dropped_lines = 0;
        }
        // The line that reaches the limit stays in its file; the next one
        // starts the next file.
        if (quint64(_log_file->size()) >= _max_file_size) {
            ++_max_index;
            _file_name = file_name_for(_max_index);
            open_file();
        }
    }
}

void logger::report_failure(const QString& what)
{
    // Reported once per outage, to qWarning and the viewer, since the file itself is not writable.
    if (failure_reported)
        return;
    failure_reported = true;
    const QString text = what + QStringLiteral(" (lines are kept and written once the log is writable again)");
    qWarning("[LOGGER] %s", qPrintable(text));
    Q_EMIT sgn_send_to_viewer(get_level_string(log_error), get_date_string(), get_time_string(),
                              QStringLiteral("logger"), text);
}

bool logger::set_up(const QString& directory, unsigned size, file_size_unit unit, unsigned last_lines,
                    QString* error)
{
    _ready = false;
    _log_file->close();
    _path = directory;
    // The unit is a shift, e.g. 5 MB gives 5 << 20 = 5242880 bytes.
    _max_file_size = quint64(size) << get_file_size_unit(unit);
    _max_last_string = last_lines;
    _max_index = 0;
    _file_name = find_last_file();
    const bool ok = open_file();
    if (!ok && error)
        *error = QStringLiteral("[LOGGER] ") +
                 tr("Cannot open log file %1: %2").arg(_file_name, _log_file->errorString());
    // Even when the file cannot be opened now, later lines keep trying.
    _ready = true;
    // Marking an initial failure as reported stops it being reported again and lets the first
    // successful write print the recovery notice.
    failure_reported = !ok;
    output_last_strings();
    return ok;
}

void logger::close_here()
{
    // running stays true, so later lines reach log() and are dropped there until set_up runs
    // again.
    _ready = false;
    _log_file->close();
    _path.clear();
    _file_name.clear();
    log_files_list.clear();
    Q_EMIT sgn_reset_viewer();
}

QString logger::get_date_string() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy"));
}

QString logger::get_time_string() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString logger::get_level_string(varn::log_level level) const
{
    switch (level) {
    case log_info: return QStringLiteral("INFO");
    case log_warning: return QStringLiteral("WARNING");
    case log_error: return QStringLiteral("ERROR");
    case log_debug: return QStringLiteral("DEBUG");
    }
    return QString();
}

int logger::get_file_size_unit(file_size_unit unit)
{
    // Shift amounts for powers of 1024.
    switch (unit) {
    case B: return 0;
    case KB: return 10;
    case MB: return 20;
    case GB: return 30;
    }
    return 0;
}

QString logger::file_name_for(quint64 index)
{
    // The index is padded to four digits but never cut: 7 gives log_0007, 12345 gives log_12345,
    // both matching log_file_pattern.
    return _path + QDir::separator() + QStringLiteral("log_") +
           QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

QString logger::find_last_file()
{
    // An empty or missing directory, which is created, starts at log_0000. Otherwise the highest
    // index is used, or the next one if that file is already at the limit, e.g. a full log_0003
    // gives log_0004.
    QString result = _path + QDir::separator() + QStringLiteral("log_0000");
    QDir dir(_path);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    log_files_list = list_log_files(_path);
    const auto files = indexed_log_files(log_files_list);
    if (files.isEmpty())
        return result;
    for (const auto& [index, info] : files)
        _max_index = std::max(_max_index, index);
    result = file_name_for(_max_index);
    if (quint64(QFileInfo(result).size()) >= _max_file_size)
        result = file_name_for(++_max_index);
    return result;
}

bool logger::open_file()
{
    if (_log_file->isOpen())
        _log_file->close();
    _log_file->setFileName(_file_name);
    // Append mode continues an existing file across restarts.
    return _log_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

bool logger::check_file_size(const QString& path)
{
    return quint64(QFileInfo(path).size()) < _max_file_size;
}

void logger::output_last_strings()
{
    auto instance = getInstance();
    // The viewer is cleared even when nothing is replayed.
    Q_EMIT instance->sgn_reset_viewer();
    if (!instance->_ready || _max_last_string == 0)
        return;
    // Flushing first lets the read-back include lines still in the file's buffer.
    if (_log_file->isOpen())
        _log_file->flush();
    log_files_list = list_log_files(_path);
    auto files = indexed_log_files(log_files_list);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const qsizetype wanted = qsizetype(_max_last_string);
    QList<QByteArray> lines; // oldest first
    // Files are read newest index first, each from its end, until enough lines are collected.
    for (auto it = files.crbegin(); it != files.crend() && lines.size() < wanted; ++it) {
        QFile file(it->second.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qint64 position = file.size();
        QByteArray buffer;
        QList<QByteArray> file_lines; // newest first
        while (position > 0 && lines.size() + file_lines.size() < wanted) {
            // The file is read backwards in chunks of at most 8 KiB; text after the last newline
            // in the buffer is a whole line, and empty lines or a lone CR are skipped.
            const qint64 chunk = std::min<qint64>(8192, position);
            position -= chunk;
            file.seek(position);
            buffer.prepend(file.read(chunk));
            qsizetype lf = 0;
            while (lines.size() + file_lines.size() < wanted && (lf = buffer.lastIndexOf('\n')) >= 0) {
                QByteArray line = buffer.mid(lf + 1);
                buffer.truncate(lf);
                if (line.isEmpty() || line == "\r")
                    continue;
                file_lines.append(line);
            }
        }
        // What remains once the start of the file is reached is the file's first line, which has
        // no newline before it.
        if (position == 0 && lines.size() + file_lines.size() < wanted && !buffer.isEmpty() && buffer != "\r")
            file_lines.append(buffer);
        std::reverse(file_lines.begin(), file_lines.end());
        // Each file's lines are turned oldest first and placed ahead of the lines from newer
        // files.
        lines = file_lines + lines;
    }

    for (auto line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const auto m = line_pattern().match(QString::fromUtf8(line));
        // Lines not in the log() layout are not replayed.
        if (m.hasMatch())
            Q_EMIT instance->sgn_send_to_viewer(m.captured(1), m.captured(2), m.captured(3), m.captured(4),
                                                m.captured(5));
    }
}

} // namespace varn
