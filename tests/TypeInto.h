#pragma once

#include <QLineEdit>
#include <QTest>

// Types text into a field as a user does (focus, select all, keys, Return),
// so that the field's own confirmation runs as it does for a user; an empty
// text deletes what is there.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}
