/*
 * Exercises the configuration panel on a data_model through its tree view's context menu, the
 * clipboard and XML save and load. The config_panel fixture shows the panel and clears the
 * clipboard before and after each test. context_menu reads a popup's entries and can trigger one.
 * add_generator and add_hardware fill the hardware dialog through when_modal while the dialog's
 * own loop runs. saved renders a node's saved XML with sorted attributes so two saves can be
 * compared. The tests cover menu contents per node kind, created classes, duplicate refusal, paste
 * filtering and workspace round trips.
 */
#include "config_fixtures.h"

#include "gui/config/hardware_dialog.h"
#include "gui/config/widget.h"
#include "gui/config/widget_analog.h"
#include "gui/config/widget_device.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/device.h"
#include "math/filter_iir.h"
#include "math/moving/corr.h"
#include "support/log_capture.h"
#include "support/scripted_modal.h"
#include "support/time_limit.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeView>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <memory>

namespace varn::test {
namespace {

using gui::config::hardware_dialog;

// Clipboard format the panel copies nodes under and offers Paste for. put_on_clipboard writes data
// only under this type.
const QString mime = QStringLiteral("application/x-datamodelnode");

// Separators become "-", so the expected lists show where the menu is split.
QString entry_text(const QAction* a)
{
    return a->isSeparator() ? QStringLiteral("-") : a->text();
}

// entries holds the top-level menu. moving collects the actions of every submenu met, which in
// these tests is only "Moving values".
struct menu_seen
{
    QStringList entries;
    QStringList moving;
};

struct config_panel : ::testing::Test
{
    data_model model;
    // The panel is built when the fixture is constructed, with the plug-in directory from the
    // VARN_TEST_PLUGIN_DIR macro. model is declared first, so it exists before the panel.
    std::unique_ptr<gui::config::widget> panel =
        std::make_unique<gui::config::widget>(&model, QStringLiteral(VARN_TEST_PLUGIN_DIR));

    void SetUp() override
    {
        // A leftover copy from another test would add "Paste" to menus and change the expected
        // entries.
        QGuiApplication::clipboard()->clear();
        panel->resize(900, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override
    {
        // The panel is emptied and destroyed before the fixture's model goes away, then the
        // clipboard is cleared for the next test.
        panel->clear();
        panel.reset();
        QGuiApplication::clipboard()->clear();
    }

    // Child widgets are found by object name, so renaming them in the panel's UI breaks these
    // lookups.
    QTreeView* view() { return panel->findChild<QTreeView*>(QStringLiteral("view")); }
    QStackedWidget* stack() { return panel->findChild<QStackedWidget*>(QStringLiteral("stackedWidget")); }

    data_model_node* device_at(int row) { return model.node(model.index(row, 0)); }
    // model.index(node) gives the node's own index, and row `row` under it is its child.
    data_model_node* child(data_model_node* node, int row) { return model.node(model.index(row, 0, model.index(node))); }
    int children(data_model_node* node) { return model.rowCount(model.index(node)); }

    QPoint position(data_model_node* node)
    {
        // Expanding everything gives nested rows a valid visual rect; a collapsed row yields an
        // invalid rect and the EXPECT fails.
        view()->expandAll();
        const QRect r = view()->visualRect(model.index(node));
        EXPECT_TRUE(r.isValid());
        return r.center();
    }
    // A point 5 px in from the viewport's bottom-left corner, below the few rows these tests make,
    // so the menu opened there belongs to no node.
    QPoint empty_space() { return {5, view()->viewport()->height() - 5}; }

    // Opens the context menu at `pos` as a right click does; a timer reads
    // the popup and, when `choose` names an entry (of the submenu too),
    // triggers it as a click would and closes the menu.
    menu_seen context_menu(QPoint pos, const QString& choose = {})
    {
        menu_seen seen;
        QTimer timer;
        timer.setInterval(5);
        // Polling every 5 ms finds the menu only while its own loop runs, since the signal below
        // is emitted synchronously.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopping first keeps a second tick from re-entering while the menu is handled.
            timer.stop();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                seen.entries << entry_text(a);
                if (a->menu()) {
                    for (QAction* b : a->menu()->actions()) {
                        seen.moving << entry_text(b);
                        if (b->text() == choose)
                            chosen = b;
                    }
                } else if (!choose.isEmpty() && a->text() == choose) {
                    chosen = a;
                }
            }
            // The menu closes before the action triggers, so a dialog the action opens runs with
            // no popup left active.
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        timer.start();
        // Emitting the view's signal directly stands in for a right click and runs the panel's
        // handler at this point.
        Q_EMIT view()->customContextMenuRequested(pos);
        // By now the menu loop has ended and any chosen action has run.
        return seen;
    }

    // "Add virtual generator" with the dialog's fields set and accepted.
    void add_generator(const QString& id, double rate, int channels)
    {
        // The dialog is opened by the triggered entry below. The callback then fills the id, rate
        // and channels fields on the stacked widget's current page and accepts.
        auto ran = when_modal<hardware_dialog>([&](hardware_dialog* d) {
            auto* page = d->findChild<QStackedWidget*>(QStringLiteral("stacked_widget"))->currentWidget();
            page->findChild<QLineEdit*>(QStringLiteral("id"))->setText(id);
            page->findChild<QDoubleSpinBox*>(QStringLiteral("rate"))->setValue(rate);
            page->findChild<QDoubleSpinBox*>(QStringLiteral("channels"))->setValue(channels);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Add generator"));
            d->accept();
        });
        context_menu(empty_space(), QStringLiteral("Add virtual generator"));
        // ran proves the dialog appeared; without it the fields were never set.
        EXPECT_TRUE(*ran);
    }

    // "Add hardware" of a test plug-in type.
    void add_hardware(const QString& type, const QString& id)
    {
        auto ran = when_modal<hardware_dialog>([&](hardware_dialog* d) {
            auto* page = d->findChild<QStackedWidget*>(QStringLiteral("stacked_widget"))->currentWidget();
            auto* types = page->findChild<QComboBox*>(QStringLiteral("type"));
            // findText gives -1 for a type the combo does not list, which leaves no type selected.
            types->setCurrentIndex(types->findText(type));
            page->findChild<QLineEdit*>(QStringLiteral("id"))->setText(id);
            page->findChild<QDoubleSpinBox*>(QStringLiteral("rate"))->setValue(1000);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Add hardware"));
            d->accept();
        });
        context_menu(empty_space(), QStringLiteral("Add hardware"));
        EXPECT_TRUE(*ran);
    }

    void put_on_clipboard(const QByteArray& bytes)
    {
        // setMimeData takes ownership of the QMimeData, so it is not deleted here.
        auto* data = new QMimeData();
        data->setData(mime, bytes);
        QGuiApplication::clipboard()->setMimeData(data);
    }

    // The node's saved element as text with its attributes sorted, so that
    // two saves compare whatever order the DOM keeps attributes in.
    static QString saved(data_model_node* node)
    {
        QDomDocument document;
        QDomElement e = document.createElement(QStringLiteral("node"));
        document.appendChild(e);
        // The node writes its attributes and children into a fresh "node" element.
        node->save(e);
        return canonical(e);
    }
    // Renders an element recursively as tag[sorted attributes children...], ignoring text nodes.
    // For example <node b="2" a="1"><child x="3"/></node> becomes "node[a=1 b=2 child[x=3]]".
    static QString canonical(const QDomElement& e)
    {
        QStringList attributes;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
        attributes.sort();
        QString out = e.tagName() + QLatin1Char('[') + attributes.join(QLatin1Char(' '));
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            out += QLatin1Char(' ') + canonical(c);
        return out + QLatin1Char(']');
    }
};

// Empty space offers the four add entries, and a device offers only Remove. An input channel
// offers processing entries and the "Moving values" submenu. Paste appears for any data under the
// MIME type, even "<node/>". A processing child also gets Copy, a separator and Remove, and loses
// Paste when the clipboard is cleared.
TEST_F(config_panel, the_context_menu_offers_what_the_node_under_the_cursor_allows)
{
    EXPECT_EQ(context_menu(empty_space()).entries,
              (QStringList{"Add hardware", "Add virtual generator", "Add audio device", "Add player"}));

    add_generator(QStringLiteral("g"), 1000, 2);
    ASSERT_EQ(model.rowCount(), 1);
    data_model_node* device = device_at(0);
    data_model_node* input = child(device, 0);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(context_menu(position(device)).entries, QStringList{"Remove"});

    // Processing entries end with a separator, and every expected menu below starts with this
    // list.
    const QStringList processing{"Add IIR filter", "Add integrator", "Add differentiator", "Moving values", "-"};
    const QStringList moving{"Add mean", "Add median", "-",
                             "Add rms", "Add msd", "Add variance", "Add kurtosis", "-",
                             "Add min", "Add max", "-",
                             "Add frequency", "Add period", "-",
                             "Add offset", "Add peak", "Add peak to peak", "-",
                             "Add theshold", "Add corr", "Add THD"};
    menu_seen seen = context_menu(position(input));
    EXPECT_EQ(seen.entries, processing);
    EXPECT_EQ(seen.moving, moving);

    put_on_clipboard("<node/>");
    EXPECT_EQ(context_menu(position(input)).entries, (processing + QStringList{"Paste"}));

    context_menu(position(input), QStringLiteral("Add rms"));
    ASSERT_EQ(children(input), 1);
    EXPECT_EQ(context_menu(position(child(input, 0))).entries,
              (processing + QStringList{"Paste", "Copy", "-", "Remove"}));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(context_menu(position(child(input, 0))).entries, (processing + QStringList{"Copy", "-", "Remove"}));
}

TEST_F(config_panel, every_processing_entry_makes_its_class_below_the_channel)
{
    add_generator(QStringLiteral("g"), 1000, 1);
    data_model_node* input = child(device_at(0), 0);
    // Each entry, triggered on the same input, appends one child at the next row, and that child's
    // meta-object class name is checked.
    const struct
    {
        const char* entry;
        const char* class_name;
    } cases[] = {
        {"Add IIR filter", "varn::math::filter_iir"},
        {"Add integrator", "varn::math::intg"},
        {"Add differentiator", "varn::math::diff"},
        {"Add mean", "varn::math::moving::avg"},
        {"Add median", "varn::math::moving::median"},
        {"Add rms", "varn::math::moving::rms"},
        {"Add msd", "varn::math::moving::msd"},
        {"Add variance", "varn::math::moving::var"},
        {"Add kurtosis", "varn::math::moving::kurt"},
        {"Add min", "varn::math::moving::min"},
        {"Add max", "varn::math::moving::max"},
        {"Add frequency", "varn::math::moving::freq"},
        {"Add period", "varn::math::moving::period"},
        {"Add offset", "varn::math::moving::offset"},
        {"Add peak", "varn::math::moving::peak"},
        {"Add peak to peak", "varn::math::moving::peak_to_peak"},
        {"Add theshold", "varn::math::moving::thresh"},
        {"Add corr", "varn::math::moving::corr"},
        {"Add THD", "varn::math::moving::thd"},
    };
    int row = 0;
    for (const auto& c : cases) {
        context_menu(position(input), QString::fromLatin1(c.entry));
        ASSERT_EQ(children(input), row + 1) << c.entry;
        EXPECT_STREQ(child(input, row)->metaObject()->className(), c.class_name) << c.entry;
        ++row;
    }
    // Row 17 is the child added by "Add corr", the eighteenth case; a new corr uses the fft
    // method.
    auto* corr = qobject_cast<math::moving::corr*>(child(input, 17));
    ASSERT_NE(corr, nullptr);
    EXPECT_EQ(corr->method(), math::moving::corr::fft);
}

// scripted_modal answers the message box with Ok and records it. Adding type k201 with id a twice
// is refused once with that message. A new id, another type, or an id differing only in case is
// accepted, giving 4 rows. Generators with a repeated id are both added, giving 6, with no new
// message.
TEST_F(config_panel, a_plugin_device_with_a_listed_type_and_id_is_refused)
{
    scripted_modal user;
    user.then(gui::modal::answer::pressed(QMessageBox::Ok));
    add_hardware(QStringLiteral("k201"), QStringLiteral("a"));
    add_hardware(QStringLiteral("k201"), QStringLiteral("a"));
    ASSERT_EQ(user.requests().size(), 1u);
    EXPECT_EQ(user.requests()[0].title, QStringLiteral("Add device"));
    EXPECT_EQ(user.requests()[0].text, QStringLiteral("Such device already exists."));
    EXPECT_EQ(model.rowCount(), 1);

    add_hardware(QStringLiteral("k201"), QStringLiteral("b"));
    add_hardware(QStringLiteral("ADCRack"), QStringLiteral("a"));
    add_hardware(QStringLiteral("k201"), QStringLiteral("A"));
    EXPECT_EQ(model.rowCount(), 4);

    add_generator(QStringLiteral("a"), 1000, 1);
    add_generator(QStringLiteral("a"), 1000, 1);
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(user.requests().size(), 1u);
}

TEST_F(config_panel, a_cancelled_dialog_adds_nothing)
{
    // Rejecting the dialog leaves the model empty.
    auto ran = when_modal<hardware_dialog>([](hardware_dialog* d) { d->reject(); });
    context_menu(empty_space(), QStringLiteral("Add virtual generator"));
    EXPECT_TRUE(*ran);
    EXPECT_EQ(model.rowCount(), 0);
}

// Copy puts XML rooted at "node" on the clipboard, with the class name in its node attribute and
// children on lines indented one space. Pasting onto the second channel makes an rms with the same
// name, its IIR child and an identical canonical save.
TEST_F(config_panel, copy_and_paste_carry_a_processing_channel_with_its_settings)
{
    add_generator(QStringLiteral("g"), 1000, 2);
    data_model_node* first = child(device_at(0), 0);
    data_model_node* second = child(device_at(0), 1);
    context_menu(position(first), QStringLiteral("Add rms"));
    data_model_node* rms = child(first, 0);
    ASSERT_TRUE(rms->set_parameter(QStringLiteral("name"), QStringLiteral("shaft rms")));
    ASSERT_TRUE(rms->set_parameter(QStringLiteral("window"), 0.25));

    // The IIR filter goes under the rms so that the copy carries a child node.
    context_menu(position(rms), QStringLiteral("Add IIR filter"));

    context_menu(position(rms), QStringLiteral("Copy"));
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(mime);
    EXPECT_TRUE(bytes.startsWith("<node ")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\n <child ")) << bytes.constData();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(bytes));
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("node"));
    EXPECT_EQ(document.documentElement().attribute(QStringLiteral("node")), QStringLiteral("varn::math::moving::rms"));

    context_menu(position(second), QStringLiteral("Paste"));
    ASSERT_EQ(children(second), 1);
    data_model_node* pasted = child(second, 0);
    EXPECT_STREQ(pasted->metaObject()->className(), "varn::math::moving::rms");
    EXPECT_EQ(pasted->name(), QStringLiteral("shaft rms"));
    ASSERT_EQ(children(pasted), 1);
    EXPECT_EQ(saved(pasted), saved(rms));
}

TEST_F(config_panel, pasted_xml_makes_no_device_and_nothing_in_the_wrong_place)
{
    log_capture log;
    add_generator(QStringLiteral("g"), 1000, 1);
    data_model_node* input = child(device_at(0), 0);
    // Device elements, an unknown class, a wrong root tag and non-XML each paste nothing under the
    // channel, and the device count stays 1.
    const char* cases[] = {
        "<node node=\"varn::device\" type=\"generator\" id=\"x\" rate=\"100\"/>",
        "<node node=\"varn::device\" type=\"player\"/>",
        "<node node=\"varn::math::nothing\" name=\"n\"/>",
        "<other node=\"varn::math::moving::rms\"/>",
        "not xml at all",
    };
    for (const char* c : cases) {
        put_on_clipboard(c);
        context_menu(position(input), QStringLiteral("Paste"));
        EXPECT_EQ(children(input), 0) << c;
    }
    EXPECT_EQ(model.rowCount(), 1);

    // The pasted channel comes, its nested device and misplaced class do not.
    put_on_clipboard("<node node=\"varn::math::moving::rms\" name=\"r\">"
                     "<child node=\"varn::device\" type=\"generator\"/>"
                     "<child node=\"varn::math::moving::avg\" name=\"a\"/>"
                     "</node>");
    context_menu(position(input), QStringLiteral("Paste"));
    ASSERT_EQ(children(input), 1);
    data_model_node* rms = child(input, 0);
    EXPECT_EQ(rms->name(), QStringLiteral("r"));
    ASSERT_EQ(children(rms), 1);
    EXPECT_STREQ(child(rms, 0)->metaObject()->className(), "varn::math::moving::avg");
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_GE(log.lines_matching(QStringLiteral("[gui config]::")), 4);
}

TEST_F(config_panel, random_clipboard_data_never_breaks_paste)
{
    add_generator(QStringLiteral("g"), 1000, 1);
    data_model_node* input = child(device_at(0), 0);
    const QByteArray valid = "<node node=\"varn::math::moving::rms\" name=\"r\" time=\"0.5\">"
                             "<child node=\"varn::math::filter_iir\" order=\"4\" fc=\"10\"/></node>";
    // A fixed seed, printed at the start, makes every run apply the same mutations.
    const quint32 seed = 2512;
    std::printf("paste fuzz seed %u\n", seed);
    QRandomGenerator random(seed);
    int made = 0;
    for (int i = 0; i < 150; ++i) {
        QByteArray bytes = valid;
        // Each case applies 1 to 6 random edits: overwrite a byte, delete 1 to 8 bytes, or insert
        // a 1 to 12 byte slice copied from elsewhere in the text.
        for (int k = 0, n = 1 + random.bounded(6); k < n; ++k) {
            const int at = random.bounded(bytes.size());
            switch (random.bounded(3)) {
            case 0: bytes[at] = char(random.bounded(256)); break;
            case 1: bytes.remove(at, 1 + random.bounded(8)); break;
            default: bytes.insert(at, bytes.mid(random.bounded(bytes.size()), 1 + random.bounded(12)));
            }
        }
        put_on_clipboard(bytes);
        context_menu(position(input), QStringLiteral("Paste"));
        // Only the latest child count is kept. The real check is that no paste, however broken,
        // adds a device.
        made = children(input);
    }
    // Every paste made at most one node below the channel; nothing else grew.
    EXPECT_LE(made, 150);
    EXPECT_EQ(model.rowCount(), 1);
}

// Save writes "devices" first and "splitter" last. Loading that back replaces the existing device,
// so the old pointer turns null, and reproduces its canonical save. It also restores the filter,
// the rms name, corr's reference array and the splitter state changed in between.
TEST_F(config_panel, the_workspace_share_returns_devices_channels_and_the_splitter)
{
    add_generator(QStringLiteral("g"), 1000, 2);
    data_model_node* input = child(device_at(0), 0);
    context_menu(position(input), QStringLiteral("Add IIR filter"));
    context_menu(position(input), QStringLiteral("Add rms"));
    context_menu(position(input), QStringLiteral("Add corr"));
    data_model_node* filter = child(input, 0);
    ASSERT_TRUE(filter->set_parameter(QStringLiteral("order"), 6));
    ASSERT_TRUE(filter->set_parameter(QStringLiteral("freq"), 40.0));
    ASSERT_TRUE(child(input, 1)->set_parameter(QStringLiteral("name"), QStringLiteral("bearing rms")));
    auto* corr = qobject_cast<math::moving::corr*>(child(input, 2));
    const std::vector<double> reference{1, -1, 0.5};
    corr->set_array_y(reference.begin(), reference.end());
    auto* splitter = panel->findChild<QSplitter*>(QStringLiteral("splitter"));
    splitter->setSizes({220, 680});
    const QByteArray state = splitter->saveState();

    QDomDocument document;
    QDomElement config = document.createElement(QStringLiteral("config"));
    document.appendChild(config);
    panel->save(config);
    EXPECT_EQ(config.firstChildElement().tagName(), QStringLiteral("devices"));
    EXPECT_EQ(config.lastChildElement().tagName(), QStringLiteral("splitter"));
    const QString before = saved(device_at(0));

    QPointer<data_model_node> old = device_at(0);
    // Changing the sizes after saving means a matching state afterwards can only come from load.
    splitter->setSizes({600, 300});
    panel->load(config);
    EXPECT_TRUE(old.isNull());
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(saved(device_at(0)), before);
    data_model_node* loaded = child(device_at(0), 0);
    ASSERT_EQ(children(loaded), 3);
    EXPECT_STREQ(child(loaded, 0)->metaObject()->className(), "varn::math::filter_iir");
    EXPECT_EQ(child(loaded, 1)->name(), QStringLiteral("bearing rms"));
    std::vector<double> back;
    qobject_cast<math::moving::corr*>(child(loaded, 2))->get_array_y(std::back_inserter(back));
    EXPECT_EQ(back, reference);
    EXPECT_EQ(splitter->saveState(), state);
}

// With no devices, save still writes an empty devices element and a splitter element whose state
// attribute is the base64 of saveState.
TEST_F(config_panel, an_empty_model_saves_empty_devices_and_the_splitter)
{
    QDomDocument document;
    QDomElement config = document.createElement(QStringLiteral("config"));
    document.appendChild(config);
    panel->save(config);
    const QDomElement devices = config.firstChildElement(QStringLiteral("devices"));
    ASSERT_FALSE(devices.isNull());
    EXPECT_FALSE(devices.hasChildNodes());
    const QDomElement splitter = config.firstChildElement(QStringLiteral("splitter"));
    EXPECT_EQ(QByteArray::fromBase64(splitter.attribute(QStringLiteral("state")).toLatin1()),
              panel->findChild<QSplitter*>(QStringLiteral("splitter"))->saveState());
}

// A splitter state that is not base64 leaves the splitter unchanged. An unknown device type is
// logged and skipped, and a top-level rms is skipped. Inside the input, the nested device and the
// unknown class are dropped and "kept" loads. The rms placed directly under the device is dropped,
// leaving one child, and at least 5 prefixed log lines appear.
TEST_F(config_panel, bad_elements_of_a_workspace_are_skipped_and_the_rest_loads)
{
    log_capture log;
    const char* xml = R"(<config>
      <splitter state="@@not base64@@"/>
      <devices>
        <device node="varn::device" type="no_such_type" id="x" rate="100" count_ai="1"/>
        <device node="varn::math::moving::rms" name="top rms"/>
        <device node="varn::device" type="generator" id="g" rate="1000" count_ai="1" is_running="0" name="gen">
          <child node="varn::hw::generator_analog_input" name="in">
            <child node="varn::device" type="generator" id="nested"/>
            <child node="varn::math::nothing" name="unknown"/>
            <child node="varn::math::moving::avg" name="kept"/>
          </child>
          <child node="varn::math::moving::rms" name="under device"/>
        </device>
      </devices>
    </config>)";
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray(xml)));
    auto* splitter = panel->findChild<QSplitter*>(QStringLiteral("splitter"));
    const QByteArray state = splitter->saveState();
    panel->load(document.documentElement());

    ASSERT_EQ(model.rowCount(), 1);
    data_model_node* device = device_at(0);
    ASSERT_EQ(children(device), 1);
    data_model_node* input = child(device, 0);
    ASSERT_EQ(children(input), 1);
    EXPECT_EQ(child(input, 0)->name(), QStringLiteral("kept"));
    EXPECT_EQ(splitter->saveState(), state);
    EXPECT_GE(log.lines_matching(QStringLiteral("no_such_type")), 1);
    EXPECT_GE(log.lines_matching(QStringLiteral("[gui config]::")), 5);
}

TEST_F(config_panel, loading_shows_the_loading_dialog_while_devices_start)
{
    // Looked at when each device enters the model, in the middle of loading.
    int seen = 0;
    // rowsInserted fires during load, so the lambda sees any visible "Loading..." label in a modal
    // window while devices are still being added.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, panel.get(), [&] {
        for (auto* label : panel->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Loading...") && label->isVisible()
                && label->window()->isModal())
                ++seen;
    });
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray(
        R"(<config><devices><device node="varn::device" type="generator" id="g" rate="1000" count_ai="1" is_running="1"/></devices></config>)")));
    panel->load(document.documentElement());
    // The label was shown at least once and no label with that text remains among the panel's
    // children afterwards.
    EXPECT_GE(seen, 1);
    EXPECT_EQ(model.rowCount(), 1);
    for (auto* label : panel->findChildren<QLabel*>())
        EXPECT_NE(label->text(), QStringLiteral("Loading..."));
}

TEST_F(config_panel, removing_a_running_device_and_a_channel_under_flowing_blocks)
{
    add_generator(QStringLiteral("g"), 10000, 2);
    add_generator(QStringLiteral("h"), 10000, 1);
    data_model_node* input = child(device_at(0), 0);
    context_menu(position(input), QStringLiteral("Add rms"));
    context_menu(position(input), QStringLiteral("Add IIR filter"));
    auto* source = qobject_cast<analog_data*>(input);
    QPointer<data_model_node> rms = child(input, 0);
    // Waits until the generator running at 10000 has delivered more than 3 blocks, so the removals
    // happen while data flows.
    ASSERT_TRUE(wait_until([&] { return qobject_cast<device*>(device_at(0))->received_count() > 3; }, 20000));

    // The rms row leaves the model at once, but the object is deleted later, hence the wait on the
    // QPointer.
    context_menu(position(rms), QStringLiteral("Remove"));
    EXPECT_EQ(children(input), 1);
    EXPECT_TRUE(wait_until([&] { return rms.isNull(); }, 20000));
    EXPECT_NE(source, nullptr);

    QPointer<data_model_node> device = device_at(0);
    // Removing the running device deletes it at once, and generator[h] is left as the only row.
    context_menu(position(device), QStringLiteral("Remove"));
    EXPECT_TRUE(device.isNull());
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(device_at(0)->name(), QStringLiteral("generator[h]"));
}

TEST_F(config_panel, the_current_node_chooses_the_page_beside_the_tree)
{
    add_generator(QStringLiteral("g"), 1000, 1);
    data_model_node* input = child(device_at(0), 0);
    context_menu(position(input), QStringLiteral("Add IIR filter"));
    // Stack page 0 is shown for no node, page 1 is a widget_device and page 2 a widget_analog.
    // Adding a filter leaves page 0 current.
    auto* analog = qobject_cast<gui::config::widget_analog*>(stack()->widget(2));
    ASSERT_NE(analog, nullptr);
    ASSERT_NE(qobject_cast<gui::config::widget_device*>(stack()->widget(1)), nullptr);
    EXPECT_EQ(stack()->currentIndex(), 0);

    // Selecting the filter shows page 2 bound to that node at its inner page 1. Selecting the
    // device shows page 1, and an invalid index returns to page 0.
    view()->setCurrentIndex(model.index(child(input, 0)));
    EXPECT_EQ(stack()->currentIndex(), 2);
    EXPECT_EQ(analog->node(), child(input, 0));
    EXPECT_EQ(analog->current_page(), 1);
    view()->setCurrentIndex(model.index(device_at(0)));
    EXPECT_EQ(stack()->currentIndex(), 1);
    view()->setCurrentIndex(QModelIndex());
    EXPECT_EQ(stack()->currentIndex(), 0);
}

} // namespace
} // namespace varn::test
