// Other programs' texts made fit to show: what goes, what stays, and where they are cut.

#include <gtest/gtest.h>

#include "base/foreign_text.h"

using glimfen::base::foreignText;

// Runs a table of inputs through foreignText, each with its own cap and the exact text expected
// back, then one very long input without a cap argument, so that the default applies. The rows
// cover cleaning, trimming and cutting, and some need two of these at once.
TEST(ForeignText, ControlsGoLengthIsCapped)
{
    // One UTF-16 unit, so it adds exactly one to a result's size().
    const QString e = QString(QChar(0x2026));
    struct Case {
        const char* name;
        // The NUL row gives its length, 3, because a plain C string would end at the zero byte.
        QString in;
        // Counts a surrogate pair as one and includes the ellipsis: "abcdef" at 5 keeps four
        // letters plus the ellipsis.
        qsizetype max;
        QString out;
    } cases[] = {
        {"plain", QStringLiteral("xfdesktop"), 200, QStringLiteral("xfdesktop")},
        {"markup stays as text", QStringLiteral("<img src=\"http://x/\"><b>hi</b>"), 200,
         QStringLiteral("<img src=\"http://x/\"><b>hi</b>")},
        {"line breaks and tabs are spaces", QStringLiteral("a\nb\r\nc\td\u2028e"), 200, QStringLiteral("a b  c d e")},
        {"controls go", QStringLiteral("a\x01\x1b[31mb\x7f\u0085c\u009b"), 200, QStringLiteral("a[31mb c")},
        {"NUL goes", QString::fromUtf8("a\0b", 3), 200, QStringLiteral("ab")},
        {"bidi overrides go", QStringLiteral("abc\u202Egpj.exe\u2066x\u2069"), 200, QStringLiteral("abcgpj.exex")},
        {"ends trimmed", QStringLiteral("\n  name \t"), 200, QStringLiteral("name")},
        {"broken surrogate", QString(QChar(0xD800)) + QStringLiteral("a"), 200, QStringLiteral("\uFFFDa")},
        {"pair kept whole", QStringLiteral("a\U0001F600b"), 200, QStringLiteral("a\U0001F600b")},
        {"exactly the cap", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {"over the cap", QStringLiteral("abcdef"), 5, QStringLiteral("abcd") + e},
        {"spaces past the cap are no cut", QStringLiteral("abcde   \n"), 5, QStringLiteral("abcde")},
        {"a pair at the cut goes whole", QStringLiteral("abc\U0001F600\U0001F600"), 4, QStringLiteral("abc") + e},
        {"no space before the ellipsis", QStringLiteral("abc def"), 5, QStringLiteral("abc") + e},
        {"a pair counts once", QStringLiteral("\U0001F600\U0001F600"), 2, QStringLiteral("\U0001F600\U0001F600")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foreignText(c.in, c.max), c.out);
    }
    // A megabyte of it becomes the default cap.
    const QString huge = foreignText(QString(1 << 20, QLatin1Char('x')));
    // size() counts UTF-16 units, which equals the capped count here because no pairs are
    // involved.
    EXPECT_EQ(huge.size(), glimfen::base::foreignTextChars);
    EXPECT_TRUE(huge.endsWith(e));
}
