// A source compiled with an item's flags: it includes PROBE_HEADER (and
// PROBE_ITEM_HEADER when given), so that the build shows which headers an
// item can reach.
#include PROBE_HEADER
#ifdef PROBE_ITEM_HEADER
#include PROBE_ITEM_HEADER
#endif

int LayeringProbe() { return 0; }
