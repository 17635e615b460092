/*
 * Loads each *.so of the folder with QPluginLoader, keeps the instances that cast to
 * tool_interface, and orders them by priority.
 */
#include "app/tool_loader.h"

#include "tools/common/tool_interface.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QPluginLoader>

#include <algorithm>

namespace varn::app {

QList<tool_interface*> load_tools(const QString& folder)
{
    QList<tool_interface*> tools;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        qDebug() << file.absoluteFilePath();
        QPluginLoader loader(file.absoluteFilePath());
        QObject* instance = loader.instance();
        qDebug() << instance;
        // Null for a file that does not load as a plug-in.
        if (!instance)
            continue;
        qDebug() << "OK";
        if (auto* tool = qobject_cast<tool_interface*>(instance))
            tools.append(tool);
    }
    // Example: tools listed A(2), B(1), C(2) come out B, A, C.
    std::stable_sort(tools.begin(), tools.end(),
                     [](const tool_interface* a, const tool_interface* b) { return a->priority() < b->priority(); });
    return tools;
}

} // namespace varn::app
