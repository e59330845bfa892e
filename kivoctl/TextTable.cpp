#include "TextTable.h"

#include <algorithm>

namespace {

// Characters on the screen: UTF-8 continuation bytes take no column.
size_t columns(const std::string& text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

} // namespace

void TextTable::AddColumn(const std::string& title, Align align)
{
    m_titles.push_back(title);
    m_aligns.push_back(align);
}

void TextTable::AddRow(std::vector<std::string> cells)
{
    cells.resize(m_titles.size());
    m_lines.push_back({false, std::move(cells)});
}

void TextTable::AddNote(const std::string& text) { m_lines.push_back({true, {text}}); }

std::string TextTable::Text() const
{
    std::vector<size_t> widths;
    for (const std::string& title : m_titles)
        widths.push_back(columns(title));
    for (const Line& line : m_lines) {
        if (line.note)
            continue;
        for (size_t i = 0; i < line.cells.size(); ++i)
            widths[i] = std::max(widths[i], columns(line.cells[i]));
    }
    const auto lineText = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            const std::string padding(widths[i] - columns(cells[i]), ' ');
            text += (i == 0 ? "" : "  ") + (m_aligns[i] == Align::Right ? padding + cells[i] : cells[i] + padding);
        }
        text.erase(text.find_last_not_of(' ') + 1);
        return text + "\n";
    };
    std::string text = lineText(m_titles);
    for (const Line& line : m_lines)
        text += line.note ? line.cells.front() + "\n" : lineText(line.cells);
    return text;
}
