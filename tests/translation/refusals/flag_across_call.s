; expect: 8: 'jne' reads flag Z that no modelled instruction sets earlier in its block
	.text
	.globl	f
	.type	f,@function
f:
	tst	r12
	call	#g
	jne	.LBB0_1
.LBB0_1:
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
