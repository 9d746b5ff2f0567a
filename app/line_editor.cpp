#include "line_editor.hpp"

#include <histedit.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "conversion_rows.hpp"
#include "dialogue.hpp"
#include "name_completion.hpp"

namespace rgbconv {

namespace {

// Standard output as the dialogue writes it, passed on unchanged. It keeps the text of
// the line the cursor is on, which the line editor must show again as its prompt.
class line_keeping_output : public std::streambuf {
public:
    explicit line_keeping_output(std::streambuf* to) : to_(to) {}
    const std::string& current_line() const { return line_; }
    void line_ended() { line_.clear(); }

protected:
    int_type overflow(int_type ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        keep(traits_type::to_char_type(ch));
        return to_->sputc(traits_type::to_char_type(ch));
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            keep(text[i]);
        return to_->sputn(text, count);
    }
    int sync() override { return to_->pubsync(); }

private:
    void keep(char ch)
    {
        if (ch == '\n')
            line_.clear();
        else
            line_.push_back(ch);
    }

    std::streambuf* to_;
    std::string line_;
};

// The line editor's prompt: the line as the screen shows it, tabs expanded to the
// stops every 8 columns. libedit counts a tab as one column, so a tab left in would
// put its cursor out of step with the screen's.
std::string as_shown(const std::string& line)
{
    std::string shown;
    for (const char ch : line) {
        if (ch == '\t')
            shown.append(8 - shown.size() % 8, ' ');
        else
            shown.push_back(ch);
    }
    return shown;
}

struct editline_closer {
    void operator()(EditLine* el) const { el_end(el); }
};
struct history_closer {
    void operator()(History* history) const { history_end(history); }
};

// Standard input as words typed at the line editor: a line is asked for only when the
// dialogue has used every word of the one before.
class edited_input : public std::streambuf {
public:
    explicit edited_input(line_keeping_output& screen) : screen_(screen) {}

    bool start()
    {
        editor_.reset(el_init("rgbconv", stdin, stdout, stderr));
        history_.reset(history_init());
        if (!editor_ || !history_)
            return false;
        HistEvent event;
        ::history(history_.get(), &event, H_SETSIZE, 500);
        EditLine* el = editor_.get();
        el_set(el, EL_CLIENTDATA, this);
        el_set(el, EL_EDITOR, "emacs");
        el_set(el, EL_SIGNAL, 1);  // the terminal is put back before Ctrl-C ends the program
        el_set(el, EL_PROMPT, &edited_input::prompt_of);
        el_set(el, EL_HIST, ::history, history_.get());
        el_set(el, EL_ADDFN, "rgbconv-complete", "Complete the base name of a file to convert",
               &edited_input::complete_in);
        el_set(el, EL_BIND, "^I", "rgbconv-complete", nullptr);
        el_set(el, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
        el_set(el, EL_ADDFN, "rgbconv-end-or-delete", "End the input on an empty line, else delete a character",
               &edited_input::end_or_delete);
        el_set(el, EL_BIND, "^D", "rgbconv-end-or-delete", nullptr);
        return true;
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // The dialogue's text of this line is on the screen already; the editor writes
        // it again, from the line's start, as its prompt.
        prompt_ = as_shown(screen_.current_line());
        std::fflush(stdout);
        if (!prompt_.empty())
            std::fputs("\r", stdout);
        int count = 0;
        const char* typed = el_gets(editor_.get(), &count);
        screen_.line_ended();  // the editor ended the line when Enter was pressed
        tabbed_line_.clear();
        if (typed == nullptr || count <= 0)
            return traits_type::eof();  // Ctrl-D on an empty line, as the end of a file
        line_.assign(typed, static_cast<std::size_t>(count));
        if (line_.back() != '\n')
            line_.push_back('\n');
        if (line_.find_first_not_of(" \t\r\n") != std::string::npos) {
            HistEvent event;
            ::history(history_.get(), &event, H_ENTER, line_.substr(0, line_.size() - 1).c_str());
        }
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    static edited_input& of(EditLine* el)
    {
        void* self = nullptr;
        el_get(el, EL_CLIENTDATA, &self);
        return *static_cast<edited_input*>(self);
    }
    static char* prompt_of(EditLine* el) { return of(el).prompt_.data(); }
    static unsigned char complete_in(EditLine* el, int) { return of(el).complete(); }

    // Ctrl-D: on an empty line the end of input, leaving the screen as a terminal
    // leaves it without the editor (libedit's own binding writes "^D"); else it deletes
    // the character under the cursor.
    static unsigned char end_or_delete(EditLine* el, int)
    {
        const LineInfo* line = el_line(el);
        if (line->buffer == line->lastchar)
            return CC_EOF;
        if (line->cursor == line->lastchar)
            return CC_ERROR;
        el_cursor(el, 1);
        el_deletestr(el, 1);
        return CC_REFRESH;
    }

    // Tab: at a name prompt, the first word of the line becomes the longest beginning
    // of the names that complete it; a second Tab lists them. Anywhere else, nothing.
    unsigned char complete()
    {
        const conversion_row* row = row_asking_for_a_name(screen_.current_line());
        const LineInfo* line = el_line(editor_.get());
        const std::string before(line->buffer, line->cursor);
        const std::size_t start = before.find_first_not_of(" \t");
        if (row == nullptr || (start != std::string::npos && before.find_first_of(" \t", start) != std::string::npos))
            return CC_NORM;
        const std::string typed = start == std::string::npos ? "" : before.substr(start);
        const std::vector<std::string> names = base_name_completions(row->input, typed);
        if (names.empty())
            return CC_ERROR;
        const std::string shared = common_beginning(names);
        if (shared.size() > typed.size()) {
            el_insertstr(editor_.get(), shared.substr(typed.size()).c_str());
            tabbed_line_ = line_state();  // a second Tab lists the names
            return CC_REFRESH;
        }
        if (names.size() == 1)
            return CC_NORM;
        if (line_state() != tabbed_line_) {  // the first Tab of two
            tabbed_line_ = line_state();
            return CC_ERROR;
        }
        const std::size_t slash = typed.rfind('/');
        list(names, slash == std::string::npos ? 0 : slash + 1);  // each without the folder typed
        return CC_REDISPLAY;
    }

    // The line and where the cursor is in it.
    std::string line_state() const
    {
        const LineInfo* line = el_line(editor_.get());
        return std::string(line->buffer, line->lastchar) + '\0' + std::to_string(line->cursor - line->buffer);
    }

    // The names in columns, below the line, from `shown` on; the editor then shows its
    // line again.
    void list(std::vector<std::string> names, std::size_t shown)
    {
        for (std::string& name : names)
            name.erase(0, shown);
        int columns = 80;
        el_get(editor_.get(), EL_GETTC, "co", &columns, nullptr);
        std::size_t width = 0;
        for (const std::string& name : names)
            width = std::max(width, name.size() + 2);
        const std::size_t per_row = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(columns, 1)) / width);
        std::string text = "\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool row_ends = (i + 1) % per_row == 0 || i + 1 == names.size();
            text += row_ends ? names[i] + "\n" : names[i] + std::string(width - names[i].size(), ' ');
        }
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }

    line_keeping_output& screen_;
    std::unique_ptr<EditLine, editline_closer> editor_;
    std::unique_ptr<History, history_closer> history_;
    std::string prompt_;
    std::string line_;
    std::string tabbed_line_;  // the line as the last Tab left it, when it listed nothing
};

}  // namespace

bool at_a_terminal()
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

int run_dialogue_with_line_editor(std::ostream& err, const conversion_limits& limits)
{
    line_keeping_output screen(std::cout.rdbuf());
    edited_input typed(screen);
    if (!typed.start())
        return -1;
    std::istream in(&typed);
    std::ostream out(&screen);
    const int status = run_dialogue(in, out, err, limits);
    out.flush();
    if (!out) {
        err << "rgbconv: standard output: the dialogue could not be written\n";
        return 1;
    }
    return status;
}

}  // namespace rgbconv
