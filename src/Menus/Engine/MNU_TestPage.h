#pragma once
// A test hook of headless runs, until the front end shows pages itself:
// QAR_MENU_PAGE names a page of the menu packages, which is shown over the
// game from the start with its default focus, and every element that gains
// the focus or the pointer is logged ("Menu test page 'P' - focus on 'E'",
// "... - pointer on 'E'"), so that a run driven by scripted input can be
// checked from its log and screenshots.

// After the menu root is made; does nothing without the variable, outside a
// headless run, or when the page is not found (logged).
void MNU_ShowTestPage();
