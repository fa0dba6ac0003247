#!/usr/bin/env python3
"""usage: qml_plain_text.py FILE...

Every text the panel and the editor show is plain text unless its markup is ours: Qt
Quick's Text reads anything that looks like HTML as markup by default (and loads the images
it names), and what a view shows can come from other programs. So, in every QML file:
- each Text (also Label, TextEdit, TextArea, TextField) states its textFormat; a format
  other than Text.PlainText needs a comment right above it beginning "Markup of ours";
- no tooltip is the attached ToolTip (ToolTip.text, ToolTip.show): PlainToolTip instead;
- each ToolTip element has its own plain Text as contentItem (PlainToolTip.qml).
"""
import re
import sys

TEXTS = ("Text", "Label", "TextEdit", "TextArea", "TextField")
OPEN = re.compile(r"\b(" + "|".join(TEXTS + ("ToolTip",)) + r")\s*\{")


def element_body(src, start):
    """The text between the brace at src[start] and its partner."""
    depth = 0
    for i in range(start, len(src)):
        if src[i] == "{":
            depth += 1
        elif src[i] == "}":
            depth -= 1
            if depth == 0:
                return src[start + 1:i]
    return src[start + 1:]


def own_level(body):
    """The body without the nested elements' bodies."""
    out, depth = [], 0
    for ch in body:
        if ch == "{":
            depth += 1
        if depth == 0:
            out.append(ch)
        if ch == "}":
            depth -= 1
    return "".join(out)


def problems(path):
    src = open(path, encoding="utf-8").read()
    # Comments out, but a "Markup of ours" note is kept as a token.
    src = re.sub(r"//\s*Markup of ours[^\n]*", "MARKUP_OF_OURS;", src)
    src = re.sub(r"//[^\n]*", "", src)
    found = []
    line = lambda pos: src.count("\n", 0, pos) + 1
    for m in re.finditer(r"\bToolTip\s*\.\s*(text|show)\b", src):
        found.append(f"{path}:{line(m.start())}: the attached ToolTip reads markup: use PlainToolTip")
    for m in OPEN.finditer(src):
        kind = m.group(1)
        body = own_level(element_body(src, m.end() - 1))
        where = f"{path}:{line(m.start())}: {kind}"
        if kind == "ToolTip":
            inner = element_body(src, m.end() - 1)
            if not re.search(r"contentItem\s*:\s*Text\s*\{[^{}]*textFormat\s*:\s*Text\.PlainText", inner):
                found.append(f"{where} without a plain Text as its contentItem")
            continue
        fmt = re.search(r"(MARKUP_OF_OURS;\s*)?\btextFormat\s*:\s*([\w.]+)", body)
        if not fmt:
            found.append(f"{where} without a textFormat")
        elif fmt.group(2) != "Text.PlainText" and not fmt.group(1):
            found.append(f"{where} reads markup ({fmt.group(2)}) without a \"Markup of ours\" note")
    return found


def main():
    found = [p for path in sys.argv[1:] for p in problems(path)]
    for p in found:
        print(p)
    return 1 if found or len(sys.argv) < 2 else 0


if __name__ == "__main__":
    sys.exit(main())
