// A tool plug-in of the tests: its dock hosts a line edit whose text is the
// view's state in the workspace. Type, name and priority come from the
// build; VARN_TEST_NULL_DOCK makes a plug-in that gives no dock.
#include "tools/common/tool_dock.h"
#include "tools/common/tool_interface.h"

#include <QtWidgets/QLineEdit>
#include <QtXml/QDomElement>

namespace {

const QString tool_type = QStringLiteral(VARN_TEST_TYPE);

class test_dock : public tool_dock
{
public:
    explicit test_dock(QWidget* parent)
        : tool_dock(parent)
        , _view(new QLineEdit(this))
    {
        _type = tool_type;
        set_title(tool_type);
        _view->setObjectName(QStringLiteral("view"));
        setWidget(_view);
    }

    void save(QDomElement& root_element) override
    {
        tool_dock::save(root_element);
        QDomElement content = root_element.ownerDocument().createElement(tool_type);
        content.setAttribute(QStringLiteral("text"), _view->text());
        root_element.appendChild(content);
    }

    void load(const QDomElement& root_element) override
    {
        tool_dock::load(root_element);
        _view->setText(root_element.firstChildElement(tool_type).attribute(QStringLiteral("text")));
    }

private:
    QLineEdit* _view;
};

} // namespace

class test_tool : public QObject, public tool_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "zandrel.tool")
    Q_INTERFACES(tool_interface)

public:
    QString type() const override { return tool_type; }
    QString name() const override { return QStringLiteral(VARN_TEST_NAME); }
    double priority() const override { return VARN_TEST_PRIORITY; }
    QIcon icon() const override { return {}; }
    tool_dock* create_tool(QWidget* parent, varn::data_model*) override
    {
#ifdef VARN_TEST_NULL_DOCK
        (void)parent;
        return nullptr;
#else
        return new test_dock(parent);
#endif
    }
};

#include "test_tool.moc"
