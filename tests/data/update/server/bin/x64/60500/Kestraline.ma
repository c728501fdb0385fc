program 60500
