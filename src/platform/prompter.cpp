#include "platform/prompter.h"

namespace zel {

void ScriptedPrompter::message(const QString& text, Kind kind) { shown_.append({"message", text, kind}); }

bool ScriptedPrompter::question(const QString& text) {
    shown_.append({"question", text, Kind::Confirmation});
    return !answers_.isEmpty() && answers_.takeFirst() == Answer::Yes;
}

Prompter::Answer ScriptedPrompter::questionWithCancel(const QString& text) {
    shown_.append({"question", text, Kind::Confirmation});
    return answers_.isEmpty() ? Answer::Cancel : answers_.takeFirst();
}

bool ScriptedPrompter::inputText(const QString& title, const QString& label, QString& value) {
    shown_.append({"input", title + QLatin1Char('|') + label, Kind::Information});
    if (inputs_.isEmpty())
        return false;
    value = inputs_.takeFirst();
    return true;
}

QString ScriptedPrompter::openFileName(const QString& title, const QString&, const QString&) {
    shown_.append({"open", title, Kind::Information});
    return files_.isEmpty() ? QString() : files_.takeFirst();
}

QString ScriptedPrompter::saveFileName(const QString& title, const QString&, const QString&) {
    shown_.append({"save", title, Kind::Information});
    return files_.isEmpty() ? QString() : files_.takeFirst();
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const auto& s : shown_)
        out << s.text;
    return out;
}

QString qtFilterFromPipeFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!desc.contains(QLatin1Char('(')))
            desc += QStringLiteral(" (") + pattern + QLatin1Char(')');
        out << desc;
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace zel
