#include "app/window_state_check.h"

#include <QtCore/QByteArray>
#include <QtCore/QRect>

namespace varn::app {
namespace {

// What QMainWindow::saveState writes (QDataStream, big-endian, Qt 5.0
// format): the version marker and the caller's version as two ints, then
// sections, each opened by a one-byte marker.
constexpr qint32 version_marker = 0xff;
constexpr qint32 geometry_magic = 0x1D9D0CB;
constexpr quint8 dock_section = 0xfd;
constexpr quint8 floating_tabs_section = 0xf9;
constexpr quint8 tool_bar_section = 0xfe; // older, without floating geometry
constexpr quint8 tool_bar_section_ex = 0xfc;
// Inside a dock area: a run of items, a group of tabs, one dock.
constexpr quint8 sequence_marker = 0xfc;
constexpr quint8 tabs_marker = 0xfa;
constexpr quint8 dock_marker = 0xfb;

constexpr qint32 area_count = 4;
constexpr int max_depth = 64; // real layouts nest a handful of splits
constexpr qint32 null_string = -1;
// The smallest size of each repeated record, to tell whether a count can
// fit in what is left: a dock or a nested run (marker, fields, its header),
// a dock area (number, size, its header), a tool bar line and tool bar.
constexpr qsizetype info_header_size = 1 + 1 + 4;
constexpr qsizetype dock_item_size = 1 + 4 + 1 + 16;
constexpr qsizetype dock_area_size = 4 + 8 + info_header_size;
constexpr qsizetype tool_bar_line_size = 4 + 4;
constexpr qsizetype tool_bar_size = 4 + 1 + 4 + 4 + 4;

class blob_walker
{
public:
    explicit blob_walker(const QByteArray& data)
        : _at(reinterpret_cast<const uchar*>(data.constData()))
        , _end(_at + data.size())
    {
    }

    QString walk_state(int version)
    {
        qint32 marker = 0, stored_version = 0;
        if (!int32(marker) || !int32(stored_version))
            return _fault;
        if (marker != version_marker)
            return fail_text("no version marker");
        if (stored_version != version)
            return fail_text("another version");
        bool docks_seen = false, tool_bars_seen = false;
        while (_at != _end && _fault.isEmpty()) {
            quint8 section = 0;
            byte(section);
            switch (section) {
            case dock_section:
                if (docks_seen)
                    fail("dock section repeated");
                docks_seen = true;
                docks();
                break;
            case floating_tabs_section:
                skip(16) && info(1);
                break;
            case tool_bar_section:
            case tool_bar_section_ex:
                if (tool_bars_seen)
                    fail("tool bar section repeated");
                tool_bars_seen = true;
                tool_bars(section == tool_bar_section_ex);
                break;
            default:
                fail("unknown section");
            }
        }
        return _fault;
    }

    // What QWidget::saveGeometry writes: a magic number, major and minor
    // version, the frame and normal rectangles, screen number, maximized
    // and full screen flags, then by version the screen width and the
    // window's rectangle.
    QString walk_geometry(const QRect& desktop)
    {
        qint32 magic = 0;
        quint16 major = 0, minor = 0;
        if (!int32(magic) || !int16(major) || !int16(minor))
            return _fault;
        if (magic != geometry_magic)
            return fail_text("no geometry marker");
        if (major > 3)
            return fail_text("a later version");
        // A window saved on a desk a little larger than this one still
        // fits; a damaged coordinate lands far outside.
        const QRect reach = desktop.adjusted(-desktop.width(), -desktop.height(), desktop.width(), desktop.height());
        rect_within(reach); // frame
        rect_within(reach); // normal
        skip(4 + 1 + 1 + (major > 1 ? 4 : 0));
        if (major > 2)
            rect_within(reach);
        if (_fault.isEmpty() && _at != _end)
            fail("bytes after the end");
        return _fault;
    }

private:
    // A QRect: left, top, right, bottom.
    void rect_within(const QRect& reach)
    {
        qint32 left = 0, top = 0, right = 0, bottom = 0;
        if (!int32(left) || !int32(top) || !int32(right) || !int32(bottom))
            return;
        const auto within = [](qint32 v, int low, int high) { return v >= low && v <= high; };
        if (!within(left, reach.left(), reach.right()) || !within(right, reach.left(), reach.right())
            || !within(top, reach.top(), reach.bottom()) || !within(bottom, reach.top(), reach.bottom()))
            fail("a window beyond the screens");
    }
    QString fail_text(const char* reason)
    {
        fail(reason);
        return _fault;
    }
    bool fail(const char* reason)
    {
        if (_fault.isEmpty())
            _fault = QString::fromLatin1(reason);
        return false;
    }
    qsizetype left() const { return _end - _at; }
    bool skip(qsizetype n)
    {
        if (!_fault.isEmpty())
            return false;
        if (n > left())
            return fail("cut short");
        _at += n;
        return true;
    }
    bool byte(quint8& value)
    {
        if (!skip(1))
            return false;
        value = _at[-1];
        return true;
    }
    bool int16(quint16& value)
    {
        if (!skip(2))
            return false;
        value = quint16(_at[-2] << 8 | _at[-1]);
        return true;
    }
    bool int32(qint32& value)
    {
        if (!skip(4))
            return false;
        value = qint32(quint32(_at[-4]) << 24 | quint32(_at[-3]) << 16 | quint32(_at[-2]) << 8 | quint32(_at[-1]));
        return true;
    }
    // A count of records of at least `least` bytes each that all fit.
    bool count(qint32& n, qsizetype least)
    {
        if (!int32(n))
            return false;
        if (n < 0 || n > left() / least)
            return fail("count beyond the length");
        return true;
    }
    // A QString: its length in bytes, then UTF-16.
    bool string()
    {
        qint32 bytes = 0;
        if (!int32(bytes))
            return false;
        if (bytes == null_string)
            return true;
        if (bytes < 0 || bytes % 2 != 0)
            return fail("bad name length");
        return skip(bytes);
    }

    void docks()
    {
        qint32 areas = 0;
        if (!count(areas, dock_area_size))
            return;
        if (areas > area_count)
            fail("too many dock areas");
        bool seen[area_count] = {};
        for (qint32 i = 0; i < areas && _fault.isEmpty(); ++i) {
            qint32 area = 0;
            if (!int32(area))
                return;
            if (area < 0 || area >= area_count || seen[area]) {
                fail("bad dock area");
                return;
            }
            seen[area] = true;
            skip(8) && info(0);
        }
        // The central widget's size, then the four corners' areas.
        skip(8);
        for (int i = 0; i < 4 && _fault.isEmpty(); ++i) {
            qint32 corner = 0;
            if (int32(corner) && corner != Qt::LeftDockWidgetArea && corner != Qt::RightDockWidgetArea
                && corner != Qt::TopDockWidgetArea && corner != Qt::BottomDockWidgetArea)
                fail("bad corner");
        }
    }

    // One dock area or a part of it: a run or a group of tabs of docks and
    // nested runs.
    bool info(int depth)
    {
        if (depth > max_depth)
            return fail("nested too deep");
        quint8 marker = 0, orientation = 0;
        if (!byte(marker))
            return false;
        if (marker != sequence_marker && marker != tabs_marker)
            return fail("no dock run");
        qint32 current = -1;
        if (marker == tabs_marker && !int32(current))
            return false;
        qint32 items = 0;
        if (!byte(orientation) || !count(items, dock_item_size))
            return false;
        if (orientation != Qt::Horizontal && orientation != Qt::Vertical)
            return fail("bad orientation");
        if (current < -1 || current >= items)
            return fail("current tab beyond the tabs");
        for (qint32 i = 0; i < items; ++i) {
            quint8 kind = 0;
            if (!byte(kind))
                return false;
            if (kind == dock_marker) {
                // Name, flags, then place and size or floating geometry.
                if (!string() || !skip(1 + 16))
                    return false;
            } else if (kind == sequence_marker) {
                if (!skip(16) || !info(depth + 1))
                    return false;
            } else {
                return fail("unknown dock item");
            }
        }
        return true;
    }

    void tool_bars(bool with_geometry)
    {
        qint32 lines = 0;
        if (!count(lines, tool_bar_line_size))
            return;
        const qsizetype bar_size = tool_bar_size + (with_geometry ? 4 : 0);
        for (qint32 i = 0; i < lines && _fault.isEmpty(); ++i) {
            qint32 area = 0, bars = 0;
            if (!int32(area))
                return;
            if (area < 0 || area >= area_count) {
                fail("bad tool bar area");
                return;
            }
            if (!count(bars, bar_size))
                return;
            for (qint32 k = 0; k < bars && string(); ++k)
                skip(bar_size - 4);
        }
    }

    const uchar* _at;
    const uchar* const _end;
    QString _fault;
};

} // namespace

QString window_geometry_fault(const QByteArray& geometry, const QRect& desktop)
{
    if (geometry.isEmpty())
        return QStringLiteral("empty");
    return blob_walker(geometry).walk_geometry(desktop);
}

QString window_state_fault(const QByteArray& state, int version)
{
    if (state.isEmpty())
        return QStringLiteral("empty");
    return blob_walker(state).walk_state(version);
}

} // namespace varn::app
