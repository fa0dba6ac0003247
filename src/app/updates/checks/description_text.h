#pragma once
// The text a person reads in an update's description. The description comes from the
// network and may be HTML: it is cut to its first maxDescriptionBytes before anything
// reads it, and markup is reduced to its text in one pass over what is left, with no
// nesting kept, so the work is bounded by the cut whatever the markup (a document model
// such as QTextDocument's costs the square of the nesting, or more for tables, on the
// GUI thread). Nothing the markup names is loaded.

#include <QString>
#include <QStringView>

namespace glimfen {

// How much of a description is read, in bytes of UTF-8.
inline constexpr qsizetype maxDescriptionBytes = 8 * 1024;

// The longest start of text whose UTF-8 is at most maxBytes, cut between characters.
QString utf8Prefix(QStringView text, qsizetype maxBytes);

// Markup reduced to its text: tags go (block elements such as p, li, td and br leave a
// line break, inline ones nothing), as do comments and the contents of script, style and
// title; the common character references are decoded (&amp; &lt; &gt; &quot; &apos;
// &nbsp; and numeric ones), others stay as written. A '<' that starts no tag is text; an
// unterminated tag ends the text. One pass: the work grows with the length alone.
QString htmlText(QStringView html);

// The description's first maxDescriptionBytes, reduced by htmlText when Qt would take it
// for rich text (Qt::mightBeRichText), else as it stands.
QString descriptionText(QStringView description);

} // namespace glimfen
