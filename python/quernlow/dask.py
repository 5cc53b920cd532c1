# filled in with check_sequence
