/*
 * Fills a column of Win32 child controls beside the panel: a list of variables with their live
 * values, a box and slider to change the selected one, and a log of key events. refresh() pulls
 * everything from the Session, rebuilding the list when the set of rows changes and otherwise
 * touching just the cells whose text differs. Row i of the list is rows_[i], and selected_ indexes
 * both, with -1 for no selection. List notifications reach select() through on_notify(), and
 * changes go back to the session through set(), from apply() for typed text and from on_scroll()
 * for the slider.
 */
#include "host/win32/view/side_panel.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/core/catalogue.h"
#include "host/core/events.h"
#include "host/core/variables.h"

namespace view {

namespace {

constexpr size_t kEventLines = 2000;  // the log keeps the latest this many

// Keeps six significant digits, so 1234567 reads 1.23457e+06. refresh() compares these texts, so a
// change too small to show here does not redraw a cell.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The 10 by 10 size is a placeholder until place() lays the controls out. For a child window the
// menu argument carries the control's id. WM_SETFONT does not copy the font, so the caller must
// keep it alive as long as the controls.
HWND control(HWND parent, const char* cls, const char* text, DWORD style, int id, HFONT font,
             DWORD ex_style = 0) {
  HWND h = CreateWindowExA(ex_style, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleA(nullptr), nullptr);
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return h;
}

void set_cell(HWND list, int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

SidePanel::SidePanel(HWND parent, HFONT font) {
  vars_label_ = control(parent, WC_STATICA, "Variables the gauges read", SS_LEFT, kSideLabel, font);
  list_ = control(parent, WC_LISTVIEWA, "",
                  WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                  kVariableList, font, WS_EX_CLIENTEDGE);
  SendMessageA(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const std::pair<const char*, int> columns[] = {
      {"Name", 150}, {"Unit", 60}, {"Value", 80}};  // fitted in place()
  // Values are right-aligned so that their digits line up.
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    c.fmt = i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    c.pszText = const_cast<char*>(columns[i].first);
    c.cx = columns[i].second;
    c.iSubItem = i;
    SendMessageA(list_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
  }
  value_label_ = control(parent, WC_STATICA, "Select a variable to change it",
                         SS_LEFT | SS_ENDELLIPSIS, kSideLabel, font);
  value_ =
      control(parent, WC_EDITA, "", WS_TABSTOP | ES_AUTOHSCROLL, kValueBox, font, WS_EX_CLIENTEDGE);
  set_ = control(parent, WC_BUTTONA, "Set", WS_TABSTOP | BS_PUSHBUTTON, kSetButton, font);
  slider_ =
      control(parent, TRACKBAR_CLASSA, "", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, kValueSlider, font);
  events_label_ = control(parent, WC_STATICA, "Key events", SS_LEFT, kSideLabel, font);
  events_ =
      control(parent, WC_LISTBOXA, "", WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
              kEventLog, font, WS_EX_CLIENTEDGE);
  // Nothing is selected yet; select() enables these three with a valid row and disables them again
  // without one.
  for (HWND h : {value_, set_, slider_}) EnableWindow(h, FALSE);
}

// DeferWindowPos may hand back a different handle, or null on failure, so each move stores the
// result and later moves are skipped once it is null. The caller must go on with the returned
// handle, not the one it passed in.
HDWP SidePanel::place(HDWP moves, int x, int y, int width, int height) {
  const int gap = 6, line = 18, box = 24;
  // The list gets 55% of what the fixed rows leave: for a height of 700, 700 - 90 - 24 - 40 = 546,
  // which gives 300. Small windows still get 120.
  int list_height = std::max(120, (height - 5 * line - box - 40) * 55 / 100);
  auto move = [&](HWND which, int left, int top, int w, int h) {
    if (moves)
      moves = DeferWindowPos(moves, which, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  move(vars_label_, x, y + 4, width, line);
  y += line + 4;
  move(list_, x, y, width, list_height);
  y += list_height + gap;
  move(value_label_, x, y, width, line);
  y += line;
  move(value_, x, y, width - 64 - gap, box);
  move(set_, x + width - 64, y, 64, box);
  y += box + 2;
  move(slider_, x, y, width, 30);
  y += 30 + gap;
  move(events_label_, x, y, width, line);
  y += line;
  move(events_, x, y, width, std::max(60, height - y));
  // Room is kept for the vertical scroll bar so that the columns fit beside it. The last column
  // takes what integer division drops: 273 splits into 136, 54 and 83.
  int inside = width - GetSystemMetrics(SM_CXVSCROLL) - 6;
  const int columns[] = {inside * 50 / 100, inside * 20 / 100,
                         inside - inside * 50 / 100 - inside * 20 / 100};
  for (int i = 0; i < 3; ++i) SendMessageA(list_, LVM_SETCOLUMNWIDTH, i, columns[i]);
  return moves;
}

// Tokens come first, in the session's order, then the named variables. Values are left out, since
// refresh() compares this result with rows_ to decide on a rebuild.
std::vector<SidePanel::Row> SidePanel::wanted_rows(Session& session) const {
  std::vector<Row> rows;
  for (uint32_t token : session.tokens_read()) {
    Row r;
    r.token = token;
    if (const core::VariableInfo* info = core::known_variable(token)) {
      r.name = info->name;
      r.unit = info->unit;
    } else {
      r.name = "token " + std::to_string(token);
    }
    rows.push_back(r);
  }
  for (const auto& [name, var] : session.bench().named_vars()) {
    Row r;
    r.named = true;
    r.name = name;
    r.unit = "named";
    rows.push_back(r);
  }
  for (auto& r : rows) {
    const core::Range range = r.named ? core::kUnknownRange : core::known_range(r.token);
    r.low = range.low;
    r.high = range.high;
  }
  return rows;
}

std::optional<double> SidePanel::value(const Row& row, Session& session) const {
  if (row.named) return session.bench().named_value(row.name);
  return session.bench().variables.get(row.token);
}

// Token variables go through the session, which also serves those listening on on_set; named ones
// go straight to the workbench.
void SidePanel::set(const Row& row, double v, Session& session) {
  if (row.named)
    session.bench().set_named_value(row.name, v);
  else
    session.set_variable(row.token, v);
}

void SidePanel::refresh(Session& session) {
  std::vector<Row> wanted = wanted_rows(session);
  if (wanted != rows_) {
    // The selection is remembered by name because a row's index can shift when variables come or
    // go.
    std::string was = selected_ >= 0 ? rows_[selected_].name : "";
    SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
    rows_ = std::move(wanted);
    selected_ = -1;
    for (size_t i = 0; i < rows_.size(); ++i) {
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = int(i);
      item.pszText = const_cast<char*>(rows_[i].name.c_str());
      SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      set_cell(list_, int(i), 1, rows_[i].unit);
    }
    SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
    int keep = -1;
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].name == was) keep = int(i);
    if (keep >= 0) {
      // Selecting the row makes the list send LVN_ITEMCHANGED, and on_notify() answers with
      // select(). That is what sets selected_ again after the reset above.
      LVITEMA state{};
      state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(list_, LVM_SETITEMSTATE, keep, reinterpret_cast<LPARAM>(&state));
    } else {
      select(-1, session);
    }
  }
  // Rows just rebuilt have no shown text yet, so this pass also fills their value column.
  for (size_t i = 0; i < rows_.size(); ++i) {
    auto v = value(rows_[i], session);
    std::string text = v ? number(*v) : "?";
    if (text != rows_[i].shown) set_cell(list_, int(i), 2, text);
    rows_[i].shown = text;
  }
  // While the thumb is dragged the slider is left alone, or it would jump under the mouse. The
  // edit box is not updated here either, so typing is not overwritten.
  if (selected_ >= 0 && !sliding_) {
    if (auto v = value(rows_[selected_], session)) {
      // Trackbar positions are whole numbers: with a range of 0 to 100, 29.92 puts the thumb at 30
      // and 130 at 100. TBM_SETPOS sends no scroll message, so the rounded position is not written
      // back to the variable.
      int pos = int(std::lround(std::clamp(*v, rows_[selected_].low, rows_[selected_].high)));
      if (SendMessageA(slider_, TBM_GETPOS, 0, 0) != pos)
        SendMessageA(slider_, TBM_SETPOS, TRUE, pos);
    }
  }

  const auto& events = session.bench().events;
  // Fewer events than already shown means the list was started afresh, so reading begins at its
  // first event. Lines already in the log stay.
  if (events.size() < events_shown_) events_shown_ = 0;
  if (events.size() > events_shown_) {
    SendMessageA(events_, WM_SETREDRAW, FALSE, 0);
    // Only the latest lines are worth adding when many came at once.
    size_t from =
        std::max(events_shown_, events.size() > kEventLines ? events.size() - kEventLines : 0);
    // With 100 events shown and 5000 now present, this starts at 3000 and skips the 2900 before
    // it.
    for (size_t i = from; i < events.size(); ++i) add_line(core::format_event(events[i]));
    events_shown_ = events.size();
    // Lines from note() count towards the limit too, so the oldest lines go from the top whatever
    // their kind.
    while (SendMessageA(events_, LB_GETCOUNT, 0, 0) > LRESULT(kEventLines))
      SendMessageA(events_, LB_DELETESTRING, 0, 0);
    SendMessageA(events_, LB_SETTOPINDEX, SendMessageA(events_, LB_GETCOUNT, 0, 0) - 1, 0);
    SendMessageA(events_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(events_, nullptr, TRUE);
  }
}

void SidePanel::add_line(const std::string& line) {
  SendMessageA(events_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  // Long lines (errors with their paths) can be scrolled to.
  HDC dc = GetDC(events_);
  // A fresh DC has the system font selected; measuring needs the log's own. The old font goes back
  // before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(events_, WM_GETFONT, 0, 0)));
  SIZE size;
  GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(events_, dc);
  // A list box does not work out its horizontal extent by itself. The width grows with the longest
  // line so far and does not shrink when that line is deleted.
  if (size.cx + 8 > log_width_) {
    log_width_ = size.cx + 8;
    SendMessageA(events_, LB_SETHORIZONTALEXTENT, log_width_, 0);
  }
}

// Leaves events_shown_ alone, as a note is not one of the workbench's events.
void SidePanel::note(const std::string& line) {
  add_line("-- " + line);
  SendMessageA(events_, LB_SETTOPINDEX, SendMessageA(events_, LB_GETCOUNT, 0, 0) - 1, 0);
}

// An index outside rows_ counts as no selection. The list's own highlight is not changed here.
void SidePanel::select(int row, Session& session) {
  selected_ = row >= 0 && row < int(rows_.size()) ? row : -1;
  for (HWND h : {value_, set_, slider_}) EnableWindow(h, selected_ >= 0);
  if (selected_ < 0) {
    SetWindowTextA(value_label_, "Select a variable to change it");
    SetWindowTextA(value_, "");
    return;
  }
  const Row& r = rows_[selected_];
  std::string label = r.name + (r.unit.empty() || r.named ? "" : " (" + r.unit + ")") +
                      ", slider " + number(r.low) + " to " + number(r.high) + ":";
  SetWindowTextA(value_label_, label.c_str());
  auto v = value(r, session);
  SetWindowTextA(value_, v ? number(*v).c_str() : "");
  SendMessageA(value_, EM_SETSEL, 0, -1);  // what is typed replaces the value
  // The casts cut fractions toward zero, so a low end of 0.5 becomes 0.
  SendMessageA(slider_, TBM_SETRANGEMIN, FALSE, LPARAM(r.low));
  SendMessageA(slider_, TBM_SETRANGEMAX, FALSE, LPARAM(r.high));
  // A page is a sixteenth of the range but at least 1: 0 to 360 gives 22, and 0 to 10 gives 1
  // rather than 0.
  SendMessageA(slider_, TBM_SETPAGESIZE, 0, LPARAM(std::max(1.0, (r.high - r.low) / 16)));
  SendMessageA(slider_, TBM_SETPOS, TRUE,
               v ? LPARAM(std::lround(std::clamp(*v, r.low, r.high))) : LPARAM(r.low));
}

// The typed value is not clamped to the slider's range; just the thumb is. False means no
// selection or text that is not a number, and in the second case the text stays in the box to be
// corrected.
bool SidePanel::apply(Session& session) {
  if (selected_ < 0) return false;
  char text[64] = "";
  GetWindowTextA(value_, text, sizeof text);
  auto v = core::parse_number(text);
  if (!v) {
    MessageBeep(MB_ICONWARNING);
    session.notice = std::string("\"") + text + "\" is not a number";
    return false;
  }
  set(rows_[selected_], *v, session);
  SendMessageA(value_, EM_SETSEL, 0, -1);
  return true;
}

bool SidePanel::on_notify(const NMHDR& header, Session& session) {
  if (header.hwndFrom != list_) return false;
  // A move from row 2 to row 5 brings separate notices for the row losing and the row gaining the
  // selection. A loss counts only for the row still in selected_, so one that arrives late cannot
  // clear the newer choice.
  if (header.code == LVN_ITEMCHANGED) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
        !(change.uOldState & LVIS_SELECTED))
      select(change.iItem, session);
    else if ((change.uChanged & LVIF_STATE) && !(change.uNewState & LVIS_SELECTED) &&
             change.iItem == selected_)
      select(-1, session);
  } else if ((header.code == NM_CLICK || header.code == NM_DBLCLK || header.code == NM_RETURN) &&
             selected_ >= 0) {
    // A row picked with the mouse or Enter: its value ready to be typed over.
    SetFocus(value_);
    SendMessageA(value_, EM_SETSEL, 0, -1);
  }
  return true;
}

// TB_THUMBTRACK comes repeatedly during a drag and holds off refresh(); release ends that. Keys
// and clicks on the bar arrive with other codes and set the value without touching sliding_.
bool SidePanel::on_scroll(HWND bar, int code, Session& session) {
  if (bar != slider_) return false;
  if (code == TB_THUMBTRACK) sliding_ = true;
  if (code == TB_ENDTRACK || code == TB_THUMBPOSITION) sliding_ = false;
  // TB_ENDTRACK just marks the end of a movement whose position was already applied, so it writes
  // nothing.
  if (selected_ >= 0 && code != TB_ENDTRACK) {
    double v = double(SendMessageA(slider_, TBM_GETPOS, 0, 0));
    set(rows_[selected_], v, session);
    // refresh() does not write to the edit box, so it is brought in line with the slider here.
    SetWindowTextA(value_, number(v).c_str());
  }
  return true;
}

}  // namespace view
