# The solver programs: one per configuration header beside this file.
add_lean_solver(lean29-avx2)
add_lean_solver(lean29)
add_lean_solver(lean15)
add_mean_solver(mean29)
add_mean_solver(mean15)
