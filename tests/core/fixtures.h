#pragma once

#include "core/analog_data.h"
#include "core/device.h"

#include <QtXml/QDomDocument>

#include <algorithm>

namespace varn::test {

// A bare node: what the tree base does on its own.
class plain_node : public data_model_node
{
    Q_OBJECT
public:
    explicit plain_node(data_model_node* parent = nullptr, bool hidden = false)
        : data_model_node(undefined_node, parent, hidden)
    {
    }
    ~plain_node() override { prepare_deleting(); }

    using data_model_node::emit_deleting;

protected:
    bool is_checkable() const override { return false; }
};

// A derived channel as the processing library builds them: it copies its
// parent's block into its own, processes it in place and hands it on.
class doubler : public analog_data
{
    Q_OBJECT
public:
    doubler(analog_data* parent, bool hidden = false)
        : analog_data(parent, hidden)
    {
    }
    ~doubler() override { prepare_deleting(); }

    void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last) override
    {
        assign(first, last);
        for (auto& x : *this)
            x *= 2.0;
        analog_data::set_data(begin(), end());
    }
};

// Answers the tree's node factory request by class name, as the
// configuration panel does; "refused" elements get null.
inline data_model_node* create_test_node(data_model_node* parent, QDomElement& element)
{
    const auto cls = element.attribute(QStringLiteral("node"));
    if (cls == QLatin1String("varn::analog_data"))
        return new analog_data(parent, false);
    if (cls == QLatin1String("varn::test::doubler") && parent && parent->type() == data_model_node::analog_node)
        return new doubler(static_cast<analog_data*>(parent));
    return nullptr;
}

inline QString to_xml(data_model_node& node, const QString& tag = QStringLiteral("device"))
{
    QDomDocument doc;
    auto root = doc.createElement(QStringLiteral("devices"));
    doc.appendChild(root);
    auto e = doc.createElement(tag);
    root.appendChild(e);
    node.save(e);
    return doc.toString();
}

inline std::vector<double> block(analog_data& a)
{
    return std::vector<double>(a.begin(), a.end());
}

} // namespace varn::test
