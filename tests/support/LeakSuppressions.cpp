// Leak-checker suppressions compiled into every test program that uses the support library:
// fontconfig keeps parts of its parsed configuration unreachable for the life of the process,
// which is not ours to free. Only consulted by the sanitizer build.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
