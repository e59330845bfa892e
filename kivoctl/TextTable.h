// A table for a person: a header and rows in columns as wide as their widest
// cell, words to the left and numbers to the right, and notes on lines of
// their own between the rows (a gap in the records). Cells are UTF-8.
#pragma once

#include <string>
#include <vector>

class TextTable {
public:
    enum class Align { Left, Right };

    void AddColumn(const std::string& title, Align align);
    // One cell a column.
    void AddRow(std::vector<std::string> cells);
    void AddNote(const std::string& text);
    bool Empty() const { return m_lines.empty(); }
    std::string Text() const;

private:
    struct Line {
        bool note = false;
        std::vector<std::string> cells;
    };
    std::vector<std::string> m_titles;
    std::vector<Align> m_aligns;
    std::vector<Line> m_lines;
};
