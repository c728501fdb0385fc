program 60610
