; expect: 9: status register bits other than C and Z reach 'jeq'
	.text
	.globl	f
	.type	f,@function
f:
	tst	r12
	mov	r2, r12
	add	r13, r12
	jeq	.LBB0_1
.LBB0_1:
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
