; expect: 8: 'jeq' reads flag Z that no modelled instruction sets earlier in its block
	.text
	.globl	f
	.type	f,@function
f:
	cmp	r12, r13
.LBB0_1:
	jeq	.LBB0_1
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
