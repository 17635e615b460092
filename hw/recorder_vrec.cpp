#include "hw/recorder_vrec.h"

#include "hw/windows_1251.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <QtCore/QDataStream>
#include <QtCore/QLocale>

namespace varn::hw {

namespace {

QString number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

recorder_vrec::recorder_vrec(const std::vector<varn::analog_data*>& channels, double prehistory_seconds,
                             QObject* parent)
    : recorder(channels, prehistory_seconds, QStringLiteral("vrec"), parent)
{
    auto root = _header.createElement(QStringLiteral("vrec_header"));
    _header.appendChild(root);
    root.setAttribute(QStringLiteral("device"), device() ? device()->name() : QString());
    root.setAttribute(QStringLiteral("rate"), number(rate()));
    auto inputs = _header.createElement(QStringLiteral("recorder"));
    root.appendChild(inputs);
    for (auto c : this->channels()) {
        auto input = _header.createElement(QStringLiteral("input"));
        input.setAttribute(QStringLiteral("name"), c->name());
        input.setAttribute(QStringLiteral("color"), c->color());
        input.setAttribute(QStringLiteral("reference"), number(c->reference()));
        // The reader takes the channels from this head, not from the
        // sidecar: the unit travels here too.
        if (!c->unit().isEmpty())
            input.setAttribute(QStringLiteral("unit"), c->unit());
        inputs.appendChild(input);
    }
}

recorder_vrec::~recorder_vrec()
{
    // Stopped here, so that the writer thread is done with this writer's
    // head before it goes.
    _stop_on_destroy = false;
    stop();
}

void recorder_vrec::write_header()
{
    if (!file())
        return;
    // The rate of the frames as written: a samples step set after
    // construction thins them, and the head must say so.
    _header.documentElement().setAttribute(QStringLiteral("rate"), number(head().rate));
    // The declaration is written by hand: Qt's DOM cannot serialise to this
    // code page itself.
    const QByteArray text = windows_1251::encode_xml(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n") + _header.toString(0));
    *stream() << quint32(text.size());
    stream()->writeRawData(text.constData(), int(text.size()));
}

void recorder_vrec::write_values(const double* values, size_t count)
{
    write_floats(values, count);
}

} // namespace varn::hw
