; expect: 6: jump to .LBB1_1 outside the function
	.text
	.globl	f
	.type	f,@function
f:
	jmp	.LBB1_1
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
