; expect: 7: 'jl' reads flag V that no modelled instruction sets earlier in its block
	.text
	.globl	f
	.type	f,@function
f:
	xor	r12, r13
	jl	.LBB0_1
.LBB0_1:
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
