// glimfen_catalogue_files TEMPLATE OUT: writes TEMPLATE to OUT with the catalogue's
// styles filled in, at build time, for the files that list the styles a user can pick (in
// the order offered) and are installed as they stand:
//
//   a line "<indent>%%STYLE_OPTIONS%%"  one XScreenSaver <option> line per style, at that
//                                       indent: <option id="ID" _label="NAME" arg-set="--style ID"/>
//   "%%STYLE_IDS%%" in a line           the ids as "a, b, ... or z"; that line is then
//                                       wrapped at 90 columns (for the manual page)
//   a line starting "%%#"               a note for the template's reader, left out
//
// Everything else is copied unchanged.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/catalogue.h"

namespace {

const std::string optionsMark = "%%STYLE_OPTIONS%%";
const std::string idsMark = "%%STYLE_IDS%%";
const std::string noteMark = "%%#";
constexpr std::size_t wrapColumn = 90;

std::string xmlText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string idList()
{
    const auto& choices = glimfen::styleChoices();
    std::string out;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0)
            out += i + 1 == choices.size() ? " or " : ", ";
        out += choices[i].id;
    }
    return out;
}

// Words joined by single spaces, a new line before a word that would pass the column.
std::string wrapped(const std::string& line)
{
    std::istringstream words(line);
    std::string out, current, word;
    while (words >> word) {
        if (!current.empty() && current.size() + 1 + word.size() > wrapColumn) {
            out += current + "\n";
            current.clear();
        }
        current += (current.empty() ? "" : " ") + word;
    }
    return out + current + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: glimfen_catalogue_files TEMPLATE OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "glimfen_catalogue_files: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream out;
    std::string line;
    bool filled = false;
    while (std::getline(in, line)) {
        if (line.starts_with(noteMark))
            continue;
        if (const auto at = line.find(optionsMark); at != std::string::npos) {
            const std::string indent = line.substr(0, at);
            for (const auto& s : glimfen::styleChoices())
                out << indent << "<option id=\"" << xmlText(s.id) << "\" _label=\"" << xmlText(s.name)
                    << "\" arg-set=\"--style " << xmlText(s.id) << "\"/>\n";
            filled = true;
        } else if (const auto at2 = line.find(idsMark); at2 != std::string::npos) {
            out << wrapped(line.replace(at2, idsMark.size(), idList()));
            filled = true;
        } else {
            out << line << "\n";
        }
    }
    if (!filled) {
        std::cerr << "glimfen_catalogue_files: " << argv[1] << " has no " << optionsMark << " or " << idsMark << "\n";
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::cerr << "glimfen_catalogue_files: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
