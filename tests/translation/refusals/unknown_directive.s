; expect: 3: unknown directive .weak
	.text
	.weak	f
