// Leak-checker settings of the plot tests: the font library's caches live until exit.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif
