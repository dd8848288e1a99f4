-- The demo game's main script: the program runs it after start-up.
print("Hello from the quindle demo!")
