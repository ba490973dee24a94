; expect: 6: unknown instruction 'dadd'
	.text
	.globl	f
	.type	f,@function
f:
	dadd	r12, r13
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
