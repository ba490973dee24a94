/* The programs' static state on the simulated PC, for GNU ld beside its default script: the
   writable data of VOK's and KIV's objects (the libraries vok_host and kiv_host) and what the
   seam keeps in the program's memory (the input section program_state), in one output section
   between programStateStart and programStateEnd. The simulated PC puts it back as it was before
   the first run at the start of every run (platform/sim/program_state.h), as DOS loads a
   program's image afresh. */
SECTIONS {
    program_state : ALIGN(64) {
        programStateStart = .;
        *libvok_host.a:*(.data .data.* .bss .bss.* COMMON)
        *libkiv_host.a:*(.data .data.* .bss .bss.* COMMON)
        *(program_state)
        programStateEnd = .;
    }
}
INSERT AFTER .data;
