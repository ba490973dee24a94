// The offsets of platform::Registers' fields, for the assembly that loads and stores the
// record (interrupt.S); platform.cpp holds them to the struct's layout.
#pragma once

#define REGISTERS_AX 0
#define REGISTERS_BX 2
#define REGISTERS_CX 4
#define REGISTERS_DX 6
#define REGISTERS_SI 8
#define REGISTERS_DI 10
#define REGISTERS_BP 12
#define REGISTERS_ES 14
#define REGISTERS_DS 16
#define REGISTERS_FLAGS 18
