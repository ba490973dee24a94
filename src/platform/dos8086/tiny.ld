/* The 8086 build's tiny model: one segment holds PSP, code, data, bss and stack; the image
   starts at 100h. __stack_size comes from the link command. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array*) *(.ctors*) }
    /* Whole words, so that the start-up code clears bss with one rep stosw. */
    . = ALIGN(2);
    __bss_start = .;
    .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) }
    . = ALIGN(2);
    __bss_end = .;
    __bss_words = (__bss_end - __bss_start) / 2;
    .stack (NOLOAD) : { . += __stack_size; }
    __stack_top = .;
    /* platform::ownParagraphs(): PSP to stack top, for INT 21h 4Ah */
    __own_paragraphs = (__stack_top + 15) / 16;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
ASSERT(SIZEOF(.init_array) == 0, "no start-up code runs static constructors")
ASSERT(__stack_top <= 0xFFFE, "the program does not fit one segment")
