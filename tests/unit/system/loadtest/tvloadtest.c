/* Stand-in shared library for the loader tests: one entry, under the name the
 * tool binds in the RAID access library, answering a known status. */
unsigned ProcessLibCommand(void* param) {
    (void)param;
    return 0x1234u;
}
