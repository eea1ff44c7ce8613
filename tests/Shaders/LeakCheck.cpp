// The leak check at exit stops every thread of the process; with the GL
// driver's shader compiler threads still winding down after this program's
// many shader builds, its tracer crashes on a busy machine. This program's
// own memory is checked by the address checker all the same.
extern "C" int __lsan_is_turned_off() { return 1; }
