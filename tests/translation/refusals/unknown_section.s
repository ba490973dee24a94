; expect: 2: unknown section .init_array
	.section	.init_array,"aw",@init_array
