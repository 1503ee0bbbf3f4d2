// A source compiled with an item's flags: it includes PROBE_HEADER (and
// PROBE_ITEM_HEADER when given), and makes PROBE_CALL when given, so that
// the build shows which headers and which declarations an item can reach.
#include PROBE_HEADER
#ifdef PROBE_ITEM_HEADER
#include PROBE_ITEM_HEADER
#endif

int LayeringProbe() {
#ifdef PROBE_CALL
  (void)PROBE_CALL;
#endif
  return 0;
}
