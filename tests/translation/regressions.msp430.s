; Translator regressions in clang 14's MSP430 assembly, written by hand where no small C++
; case makes clang emit the pattern. translation_tests' TranslatorRegressions runs them.
	.text
; uint16_t store_between_test_and_jump(uint16_t a, uint16_t b): a when b != 0, else 0. The
; stack store sits between the flag test and its jump.
	.globl	store_between_test_and_jump
	.p2align	1
	.type	store_between_test_and_jump,@function
store_between_test_and_jump:
	sub	#2, r1
	tst	r13
	mov	r12, 0(r1)
	jne	.LBB0_2
	clr	0(r1)
.LBB0_2:
	mov	0(r1), r12
	add	#2, r1
	ret
.Lfunc_end0:
	.size	store_between_test_and_jump, .Lfunc_end0-store_between_test_and_jump

	.p2align	1
	.type	regression_minus_one,@function
regression_minus_one:
	mov	#-1, r12
	mov	#23130, r13
	mov	r13, r14
	mov	r13, r15
	ret
.Lfunc_end2:
	.size	regression_minus_one, .Lfunc_end2-regression_minus_one

; uint16_t byte_index_behind_jump(uint16_t a, uint16_t letter): 10 + (letter - 'S') for the
; letters S to W (low byte of letter), 0xFFFF after a call for K, else a. The byte result in
; r15 is read as a word behind the jump; a call follows the jump in the same block (as in
; VOK's parseCommandTail).
	.globl	byte_index_behind_jump
	.p2align	1
	.type	byte_index_behind_jump,@function
byte_index_behind_jump:
	mov.b	r13, r15
	add.b	#-83, r15
	cmp.b	#5, r15
	jlo	.LBB1_2
; %bb.1:
	cmp.b	#75, r13
	jne	.LBB1_8
; %bb.2:
	call	#regression_minus_one
	jmp	.LBB1_8
.LBB1_2:
	add	r15, r15
	br	.LJTI1_0(r15)
.LBB1_3:
	mov	#10, r12
	ret
.LBB1_4:
	mov	#11, r12
	ret
.LBB1_5:
	mov	#12, r12
	ret
.LBB1_6:
	mov	#13, r12
	ret
.LBB1_7:
	mov	#14, r12
.LBB1_8:
	ret
.Lfunc_end1:
	.size	byte_index_behind_jump, .Lfunc_end1-byte_index_behind_jump
	.section	.rodata,"a",@progbits
	.p2align	1
.LJTI1_0:
	.short	.LBB1_3
	.short	.LBB1_4
	.short	.LBB1_5
	.short	.LBB1_6
	.short	.LBB1_7
	.text
