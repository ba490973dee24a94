; expect: 6: status register read with neither C nor Z set in its block
	.text
	.globl	f
	.type	f,@function
f:
	mov	r2, r12
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
