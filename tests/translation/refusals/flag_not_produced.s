; expect: 7: 'jhs' reads flag C that no modelled instruction sets earlier in its block
	.text
	.globl	f
	.type	f,@function
f:
	mov	r12, r13
	jhs	.LBB0_1
.LBB0_1:
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
