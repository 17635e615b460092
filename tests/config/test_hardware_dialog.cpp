/*
 * Tests for the hardware dialog and its audio page. audio_devices installs a device-list provider
 * for its lifetime and restores the previous one when destroyed. dialog_fixture builds the dialog
 * on the test plug-in directory with one fake card and finds pages and fields by object name.
 * when_modal registers a callback that fills fields and presses a button once exec shows the
 * dialog, so it is set up before each exec; results are then read through type, config, id, rate
 * and create_device. The last test needs a running PulseAudio daemon, skips without one, and is
 * disabled under ThreadSanitizer.
 */
#include "config_fixtures.h"
#include "pulse_daemon.h"

#include "gui/config/hardware_dialog.h"
#include "gui/config/hw_widget_audio.h"

#include "core/device.h"
#include "hw/adc.h"

#include <QtCore/QJsonObject>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace varn::test {
namespace {

using gui::config::audio_device_description;
using gui::config::hardware_dialog;
using gui::config::hw_widget_audio;

// The audio page offers these devices for the life of the object.
class audio_devices
{
public:
    // set_device_list returns the provider it replaces, which is kept for the destructor; the
    // lambda holds its own copy of the list.
    explicit audio_devices(QList<audio_device_description> list)
        : _previous(hw_widget_audio::set_device_list([list] { return list; }))
    {
    }
    // Putting the saved provider back means objects must be destroyed in reverse order of creation
    // for the first provider to return.
    ~audio_devices() { hw_widget_audio::set_device_list(std::move(_previous)); }

private:
    hw_widget_audio::device_list _previous;
};

// card("hda", 8000, 192000) names the device "card hda" with 1 to 2 channels and the Int16 and
// Float formats.
audio_device_description card(const char* id, int min_rate, int max_rate, int min_ch = 1, int max_ch = 2)
{
    return {QByteArray(id), QStringLiteral("card %1").arg(QLatin1String(id)), min_rate, max_rate, min_ch, max_ch,
            {QAudioFormat::Int16, QAudioFormat::Float}};
}

QStringList texts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// audio is declared before dialog, so the fake list is in place when the dialog is built and is
// restored only after the dialog is gone.
struct dialog_fixture
{
    audio_devices audio{{card("hda", 8000, 192000)}};
    hardware_dialog dialog{QStringLiteral(VARN_TEST_PLUGIN_DIR), nullptr};

    QStackedWidget* stack() { return dialog.findChild<QStackedWidget*>(QStringLiteral("stacked_widget")); }
    QWidget* page(int i) { return stack()->widget(i); }
    template <class T>
    T* field(int page_index, const char* name)
    {
        return page(page_index)->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* ok() { return dialog.findChild<QPushButton*>(QStringLiteral("ok_button")); }
    // The Cancel button is looked up by its object name as it stands.
    QPushButton* cancel() { return dialog.findChild<QPushButton*>(QStringLiteral("pushButton_2")); }
};

TEST(hardware_dialog, the_generator_page_gives_its_type_and_channel_count)
{
    dialog_fixture f;
    EXPECT_EQ(f.stack()->currentIndex(), 0);
    int shown = -1;
    // Records which page is current while the dialog is modal, then fills the generator page
    // (index 1) and accepts.
    when_modal<hardware_dialog>([&](hardware_dialog* d) {
        shown = f.stack()->currentIndex();
        f.field<QLineEdit>(1, "id")->setText(QStringLiteral("gen 1"));
        f.field<QDoubleSpinBox>(1, "rate")->setValue(20000);
        f.field<QDoubleSpinBox>(1, "channels")->setValue(4);
        f.ok()->click();
        (void)d;
    });
    EXPECT_EQ(f.dialog.exec(QStringLiteral("generator")), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f.dialog.type(), QStringLiteral("generator"));
    // config carries only the channel count; id and rate come through their own accessors.
    EXPECT_EQ(f.dialog.config(), QJsonValue(QJsonObject{{QStringLiteral("channels"), 4}}));
    EXPECT_EQ(f.dialog.id(), QStringLiteral("gen 1"));
    EXPECT_EQ(f.dialog.rate(), 20000.0);
    std::unique_ptr<hw::adc> made(f.dialog.create_device());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), QStringLiteral("generator"));
    // The device has no parent, so the unique_ptr is its only owner.
    EXPECT_EQ(made->parent(), nullptr);
}

TEST(hardware_dialog, the_hardware_page_lists_the_plugins_and_keeps_the_last_type)
{
    dialog_fixture f;
    auto* type = f.field<QComboBox>(0, "type");
    ASSERT_NE(type, nullptr);
    // The plug-in directory yields these two types in this order; the first is selected until exec
    // chooses another.
    EXPECT_EQ(texts(type), (QStringList{"ADCRack", "k201"}));
    EXPECT_EQ(f.dialog.type(), QStringLiteral("ADCRack"));
    EXPECT_EQ(f.field<QDoubleSpinBox>(0, "rate")->value(), 100000.0);
    EXPECT_EQ(f.dialog.config(), QJsonValue());

    when_modal<hardware_dialog>([&](hardware_dialog*) { f.cancel()->click(); });
    // exec selects the named type even when cancelled, so the later exec with an empty type,
    // accepted on page 0, reports k201.
    EXPECT_EQ(f.dialog.exec(QStringLiteral("k201")), 0);
    when_modal<hardware_dialog>([&](hardware_dialog*) { f.ok()->click(); });
    EXPECT_EQ(f.dialog.exec(QString()), 1);
    EXPECT_EQ(f.stack()->currentIndex(), 0);
    EXPECT_EQ(f.dialog.type(), QStringLiteral("k201"));

    // An unknown type keeps the selection.
    when_modal<hardware_dialog>([&](hardware_dialog*) { f.ok()->click(); });
    // Type names are matched case-sensitively: "K201" leaves the previous choice.
    f.dialog.exec(QStringLiteral("K201"));
    EXPECT_EQ(f.dialog.type(), QStringLiteral("k201"));
}

TEST(hardware_dialog, create_device_by_type_makes_only_types_it_holds)
{
    dialog_fixture f;
    f.stack()->setCurrentIndex(1);
    std::unique_ptr<hw::adc> k201(f.dialog.create_device(QStringLiteral("k201")));
    ASSERT_NE(k201, nullptr);
    EXPECT_EQ(k201->type(), QStringLiteral("k201"));
    // Creating by type neither reads nor changes the current page.
    EXPECT_EQ(f.stack()->currentIndex(), 1) << "the page does not change";

    // A workspace naming a plug-in that is not there gets no device, not
    // one of the selected type.
    EXPECT_EQ(f.dialog.create_device(QStringLiteral("nosuch")), nullptr);
    EXPECT_EQ(f.dialog.create_device(QStringLiteral("K201")), nullptr);
    EXPECT_EQ(f.dialog.create_device(QString()), nullptr);
    std::unique_ptr<hw::adc> gen(f.dialog.create_device(QStringLiteral("generator")));
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->type(), QStringLiteral("generator"));
}

TEST(hardware_dialog, no_plugins_and_no_audio_devices_make_nothing)
{
    audio_devices none({});
    // A directory with no plug-ins and an empty audio list leave no type selected and nothing to
    // create.
    hardware_dialog dialog(QStringLiteral(VARN_TEST_PLUGIN_DIR) + QStringLiteral("/missing"), nullptr);
    EXPECT_EQ(dialog.type(), QString());
    EXPECT_EQ(dialog.create_device(), nullptr);
    EXPECT_EQ(dialog.create_device(QStringLiteral("audio")), nullptr);
    EXPECT_EQ(dialog.id(), QString());
}

TEST(hardware_dialog, audio_devices_set_rate_channels_and_formats)
{
    const struct
    {
        audio_device_description device;
        double rate;
        const char* label;
    } cases[] = {
        {card("a", 8000, 192000), 48000, "Sampling Rate (8000 - 192000) :"},
        {card("b", 8000, 44100), 44100, "Sampling Rate (8000 - 44100) :"},
        {card("c", 96000, 192000), 96000, "Sampling Rate (96000 - 192000) :"},
    };
    for (const auto& c : cases) {
        audio_devices devices({c.device});
        hw_widget_audio page(nullptr);
        EXPECT_EQ(page.rate(), c.rate) << c.label;
        EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("freq_label"))->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(page.id(), QString::fromLatin1(c.device.id));
    }

    audio_device_description wide = card("wide", 8000, 48000, 1, 8);
    wide.formats = {QAudioFormat::UInt8, QAudioFormat::Int16, QAudioFormat::Int32, QAudioFormat::Float,
                    QAudioFormat::Unknown};
    // The first device is selected initially, so channels offer 1 to 2 until the wide card is
    // chosen.
    audio_devices devices({card("first", 44100, 44100), wide});
    hw_widget_audio page(nullptr);
    auto* list = page.findChild<QComboBox*>(QStringLiteral("devices"));
    EXPECT_EQ(texts(list), (QStringList{"card first", "card wide"}));
    EXPECT_EQ(texts(page.findChild<QComboBox*>(QStringLiteral("channels"))), (QStringList{"1", "2"}));
    list->setCurrentIndex(1);
    auto* channels = page.findChild<QComboBox*>(QStringLiteral("channels"));
    // Choosing the wide card rebuilds the channel list to 1 through 8, each item carrying its
    // count as data.
    EXPECT_EQ(texts(channels), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(channels->itemData(7).toInt(), 8);
    auto* formats = page.findChild<QComboBox*>(QStringLiteral("sample_format"));
    // Formats are named in the order the device lists them, and each item carries the format's
    // enum value.
    EXPECT_EQ(texts(formats),
              (QStringList{"Unsigned 8 bit", "Signed 16 bit", "Signed 32 bit", "Float", "Unknown"}));
    EXPECT_EQ(formats->itemData(2).toInt(), int(QAudioFormat::Int32));
    EXPECT_EQ(page.id(), QStringLiteral("wide"));
    EXPECT_EQ(page.rate(), 48000.0);
}

#if defined(__SANITIZE_THREAD__)
TEST(hardware_dialog, DISABLED_a_sound_card_from_the_audio_page_delivers_blocks)
{
}
#else
TEST(hardware_dialog, a_sound_card_from_the_audio_page_delivers_blocks)
{
    if (!pulse_daemon::get().ok())
        GTEST_SKIP() << "no PulseAudio daemon: " << pulse_daemon::get().reason().toStdString();
    const auto listed = [] {
        for (const auto& d : audio_device_description::available())
            if (d.id == pulse_daemon::sine_source)
                return true;
        return false;
    };
    // The daemon may need time to publish its sine source, so the list is polled for up to 10
    // seconds.
    ASSERT_TRUE(wait_until(listed, 10000)) << "the daemon's sine source is not listed";

    // The system's devices, as the program sees them.
    hardware_dialog dialog(QStringLiteral(VARN_TEST_PLUGIN_DIR), nullptr);
    auto* devices = dialog.findChild<QComboBox*>(QStringLiteral("devices"));
    ASSERT_NE(devices, nullptr);
    when_modal<hardware_dialog>([&](hardware_dialog* d) {
        // Steps through the real devices until the page's id matches the sine source, then accepts
        // whatever is selected.
        for (int i = 0; i < devices->count(); ++i) {
            devices->setCurrentIndex(i);
            if (d->id() == QLatin1String(pulse_daemon::sine_source))
                break;
        }
        d->accept();
    });
    ASSERT_EQ(dialog.exec(QStringLiteral("audio")), 1);
    ASSERT_EQ(dialog.type(), QStringLiteral("audio"));
    ASSERT_EQ(dialog.id(), QLatin1String(pulse_daemon::sine_source));

    std::unique_ptr<hw::adc> card(dialog.create_device(QStringLiteral("audio")));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->type(), QStringLiteral("audio"));
    std::atomic<int> blocks{0};
    // The signal name is used as it stands; DirectConnection runs the counter in the emitting
    // thread, hence the atomic.
    QObject::connect(card->varn_device(), &varn::device::recieved_data, card->varn_device(),
                     [&] { blocks.fetch_add(1); }, Qt::DirectConnection);
    ASSERT_TRUE(card->start(dialog.id(), dialog.rate()));
    // Three blocks within 20 seconds show the card is streaming before it is stopped.
    EXPECT_TRUE(wait_until([&] { return blocks.load() >= 3; }, 20000));
    card->stop();
}
#endif

} // namespace
} // namespace varn::test
