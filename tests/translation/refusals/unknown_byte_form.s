; expect: 6: unknown instruction 'swpb.b'
	.text
	.globl	f
	.type	f,@function
f:
	swpb.b	r12
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
