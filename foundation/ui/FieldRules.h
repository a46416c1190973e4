#pragma once
// The rules every field of the program follows, held once for the whole application rather than by each window:
// - a multi-line field (a remark, a memo, the template source) takes no Tab as text: Tab goes on to the next field,
//   Shift+Tab back, and Enter keeps making a new line;
// - a wheel over a combo box or a spin box that has no focus changes nothing: it takes no focus from the wheel and
//   the turn scrolls what lies under it (the page, the list); with the focus, the wheel steps it as before;
// - Ctrl+Tab types a Tab into a multi-line field that stands on no tab page (on one it goes to the next page);
// - a grid whose cells take no typing is left by Tab and Shift+Tab, its arrows move inside it, and a grid or a list
//   with the keys shows it by its frame, also with no row chosen;
// - the first Down, Up or Home in a list with no row chosen chooses the row its cursor stands on (the first);
// - the arrows move the choice of a group of options with the focus, also from an option not chosen;
// - the arrows, the wheel and Ctrl+Tab on tabs go only to pages that have a tab shown.
// The program's start-up installs them on the application, and so does the tests' main; installing them again
// changes nothing.
void installFieldRules();
// Takes them off the application again (a test shows that the program's start-up puts them on).
void removeFieldRules();
