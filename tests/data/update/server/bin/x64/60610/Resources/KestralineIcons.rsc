icons 60610
